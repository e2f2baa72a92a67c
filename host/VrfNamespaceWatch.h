#pragma once
// Follows the network namespace of every VRF while the host applies for real.
//
// A namespace is told by its identity (NetnsPath.h). A VRF whose namespace
// has become another one since it was last seen (deleted and made again
// under its name, or its name now bound to another namespace, or the VRF
// moved to another name) holds none of the rules its programmers know of,
// and its counter socket reads the old namespace. Such a VRF, when up, is
// taken down and up again in its local status: the agent drops every
// per-VRF object made for the old namespace and makes them anew, so that
// the programmers write a clean start's rule set into the new namespace and
// the counter poller opens its socket there. One line on standard error
// says so.
//
// The namespace in force is held (VrfNamespaceLocks): its lock, so that no
// second host programs it, and the namespace itself, so that the one made
// again under its name is always another identity. A VRF that is up while
// its namespace is not there (deleted, not made yet, or only the plain file
// `ip netns add` starts with) or is held by another host is taken down, and
// lets the namespace go: what the agent held in it (the counter sockets, the
// rules' programmers) goes with the VRF, and the namespace can end. Once it
// is there and held, the VRF is brought up again and programmed afresh. Each
// is one line on standard error, but for a namespace never seen (the state
// file's check warned about it).
//
// After every such change `devicesChanged` runs (the host remakes the
// packet-access devices there, whose sockets live in the VRFs' namespaces).
//
// check() runs at start, every kCheckInterval on the activity loop's clock
// and, as reloaded(), after each reload: a reload sets every VRF's state as
// its file says, so the VRFs this watch took down are only those it takes
// down again then. Single-threaded; runs on the activity loop.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "VrfNamespaceLocks.h"
#include "ip/AllVrfStatusLocal.h"
#include "netns/NetnsPath.h"
#include "statefile/StatePaths.h"
#include "zel/Clock.h"
#include "zel/Watcher.h"
#include "zorbel/EntityManager.h"

namespace VantorHost {

class VrfNamespaceWatch {
 public:
  static constexpr double kCheckInterval = 1.0;

  // Checks at once and then every kCheckInterval; the VRFs are those of the
  // local VRF status at `paths`.
  VrfNamespaceWatch(const Zel::Ptr<Zorbel::EntityManager>& store,
                    const StateFile::StatePaths& paths, std::shared_ptr<VrfNamespaceLocks> locks,
                    std::function<void()> devicesChanged = nullptr);
  ~VrfNamespaceWatch();
  VrfNamespaceWatch(const VrfNamespaceWatch&) = delete;
  VrfNamespaceWatch& operator=(const VrfNamespaceWatch&) = delete;

  // Compares every VRF's namespace with the one last seen.
  void check();
  // check() after the state file was applied again.
  void reloaded();

 private:
  class ZelClock : public Zel::Watcher<Zel::Clock, VrfNamespaceWatch> {
   public:
    using Watcher::Watcher;
    void onTime() override;
  };
  // What one VRF's check did to its state.
  enum class Change { none, down, up, downUp };
  Change checkVrf(const std::string& vrf, const std::string& ns, bool up);

  Zel::Ptr<Zorbel::EntityManager> store_;
  Zel::String8 vrfStatusPath_;
  std::shared_ptr<VrfNamespaceLocks> locks_;
  std::function<void()> devicesChanged_;
  std::map<std::string, Mivo::NamespaceIdentity> seen_;  // by VRF name
  // The VRFs this watch took down, and those it said another host holds.
  std::set<std::string> takenDown_;
  std::set<std::string> refusalSaid_;
  Zel::WatcherSlot<ZelClock> clock_;
};

}  // namespace VantorHost

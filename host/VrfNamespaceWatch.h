#pragma once
// Follows the network namespace of every VRF while the host applies for real.
//
// A namespace is told by the device and inode of its file. A VRF whose
// namespace has become another one since it was last seen (deleted and made
// again under its name, or its name now bound to another namespace, or the
// VRF moved to another name) holds none of the rules its programmers know
// of, and its counter socket reads the old namespace. Such a VRF, when up,
// is taken down and up again in its local status: the agent drops every
// per-VRF object made for the old namespace and makes them anew, so that
// the programmers write a clean start's rule set into the new namespace and
// the counter poller opens its socket there. One line on standard error
// says so.
//
// A namespace that does not exist (yet, or for a while) changes nothing: the
// identity last seen stays, so that the namespace made later is compared
// with it; the first one seen for a VRF is only recorded.
//
// check() runs at start, every kCheckInterval on the activity loop's clock
// and after each reload. Single-threaded; runs on the activity loop.

#include <map>
#include <string>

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
                    const StateFile::StatePaths& paths);
  ~VrfNamespaceWatch();
  VrfNamespaceWatch(const VrfNamespaceWatch&) = delete;
  VrfNamespaceWatch& operator=(const VrfNamespaceWatch&) = delete;

  // Compares every VRF's namespace with the one last seen.
  void check();

 private:
  class ZelClock : public Zel::Watcher<Zel::Clock, VrfNamespaceWatch> {
   public:
    using Watcher::Watcher;
    void onTime() override;
  };

  Zel::Ptr<Zorbel::EntityManager> store_;
  Zel::String8 vrfStatusPath_;
  std::map<std::string, Mivo::NamespaceIdentity> seen_;  // by VRF name
  Zel::WatcherSlot<ZelClock> clock_;
};

}  // namespace VantorHost

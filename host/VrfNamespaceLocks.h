#pragma once
// The VRF namespaces a host applying for real holds: each one's lock
// (NamespaceLock), so that no second host programs it, and the namespace
// itself, kept open, so that while its identity is the one in force no
// namespace made later can get the same device and inode.
//
// Held by identity, for the VRFs that name it: one VRF may hold several for
// a while (the one in force and the one a reload being checked names), and
// a namespace goes when no VRF holds it any more, its file and lock with it.
// Single-threaded; runs on the activity loop.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "NamespaceLock.h"
#include "netns/NetnsPath.h"
#include "netns/UniqueFd.h"

namespace VantorHost {

class VrfNamespaceLocks {
 public:
  // Holds the open namespace `ns` of identity `id` for the VRF, taking its
  // lock unless held already. "" once held; otherwise why not (another host
  // holds it, named by its process id), and nothing is held.
  std::string hold(const std::string& vrf, Mivo::UniqueFd ns, const Mivo::NamespaceIdentity& id);
  // Lets go every namespace the VRF holds, or all but `keep`.
  void release(const std::string& vrf);
  void releaseAllBut(const std::string& vrf, const Mivo::NamespaceIdentity& keep);
  bool holds(const std::string& vrf, const Mivo::NamespaceIdentity& id) const;
  // The VRFs that hold any.
  std::set<std::string> vrfs() const;

 private:
  struct Held {
    Mivo::UniqueFd ns;
    std::unique_ptr<NamespaceLock> lock;
    std::set<std::string> vrfs;
  };
  void drop(const std::string& vrf, const Mivo::NamespaceIdentity& id);

  std::map<Mivo::NamespaceIdentity, Held> held_;
  std::map<std::string, std::set<Mivo::NamespaceIdentity>> ofVrf_;
};

}  // namespace VantorHost

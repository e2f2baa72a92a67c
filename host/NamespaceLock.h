#pragma once
// One applying host per network namespace.
//
// Applying replaces the whole rule sets of the namespace the host runs in
// and of its VRFs' namespaces: a second host there would replace the first's
// (its counters reset), and the two would go on rewriting each other's. So a
// host that applies holds an exclusive lock (flock) on a runtime file named
// after each such namespace's device and inode, from before anything is
// applied there until it ends or lets the namespace go; the file holds the
// holder's process id, which a refused host names. The host's own namespace
// and a VRF's take the same file, so a host running in another's VRF
// namespace is refused too. Dry runs take none.
//
// The files live in a directory of the effective user's, made with mode 0700
// on first use: kRootLockDirectory for root, kUserLockDirectoryPrefix and the
// user id for anyone else. The holder removes its file when it ends; a file
// left by a killed holder is locked by no one and is taken over.

#include <memory>
#include <string>

#include "netns/NetnsPath.h"
#include "netns/UniqueFd.h"

namespace VantorHost {

inline constexpr const char* kRootLockDirectory = "/run/vantor";
inline constexpr const char* kUserLockDirectoryPrefix = "/tmp/vantor-";

class NamespaceLock {
 public:
  // Takes the lock of the network namespace the process runs in. Null, with
  // the reason in `why`, when another process holds it or it cannot be taken.
  static std::unique_ptr<NamespaceLock> take(std::string* why);
  // Takes the lock of the network namespace of that identity (a VRF's). As
  // above; `heldElsewhere` tells whether another holder was the reason. Held
  // by this process already (another lock object), it counts as another's.
  static std::unique_ptr<NamespaceLock> take(const Mivo::NamespaceIdentity& id, std::string* why,
                                             bool* heldElsewhere = nullptr);
  // Removes the file while still holding the lock, then releases it.
  ~NamespaceLock();
  NamespaceLock(const NamespaceLock&) = delete;
  NamespaceLock& operator=(const NamespaceLock&) = delete;

  const std::string& path() const { return path_; }

 private:
  NamespaceLock(Mivo::UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  Mivo::UniqueFd fd_;
  std::string path_;
};

}  // namespace VantorHost

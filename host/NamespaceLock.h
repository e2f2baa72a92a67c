#pragma once
// One applying host per network namespace.
//
// Applying replaces the whole rule sets of the namespace the host runs in: a
// second host there would replace the first's (its counters reset), and the
// two would go on rewriting each other's. So a host that applies holds an
// exclusive lock (flock) on a runtime file named after its namespace's device
// and inode, from before anything is applied until it ends; the file holds
// the holder's process id, which a refused host names. Dry runs take none.
//
// The files live in a directory of the effective user's, made with mode 0700
// on first use: kRootLockDirectory for root, kUserLockDirectoryPrefix and the
// user id for anyone else. The holder removes its file when it ends; a file
// left by a killed holder is locked by no one and is taken over.

#include <memory>
#include <string>

#include "netns/UniqueFd.h"

namespace VantorHost {

inline constexpr const char* kRootLockDirectory = "/run/vantor";
inline constexpr const char* kUserLockDirectoryPrefix = "/tmp/vantor-";

class NamespaceLock {
 public:
  // Takes the lock of the network namespace the process runs in. Null, with
  // the reason in `why`, when another process holds it or it cannot be taken.
  static std::unique_ptr<NamespaceLock> take(std::string* why);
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

#include "NamespaceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "netns/NetnsPath.h"
#include "tellmark/TraceDirectory.h"

namespace VantorHost {

namespace {

constexpr const char* kNamedNamespaces = "/run/netns";
// A holder writes its process id right after taking the lock; a refused
// host that reads before then looks again this often.
constexpr int kPidReadTries = 20;
constexpr useconds_t kPidReadPause = 10 * 1000;
// Holders that end while this one takes the lock, one after the other.
constexpr int kTakeTries = 10;

// The namespace as a user knows it: its names under /run/netns, if it has
// one there, and the kernel's own name.
std::string namespaceText(const Mivo::NamespaceIdentity& id) {
  const std::string kernelName = "net:[" + std::to_string(id.inode) + "]";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(kNamedNamespaces, ec)) {
    const std::string name = entry.path().filename().string();
    const auto named = Mivo::NetnsPath::identity(name);
    if (named && *named == id) return "'" + name + "' (" + kernelName + ")";
  }
  return kernelName;
}

std::string holderPid(int fd) {
  for (int i = 0; i < kPidReadTries; ++i) {
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    std::string text(buffer, n > 0 ? size_t(n) : 0);
    while (!text.empty() && (text.back() == '\n')) text.pop_back();
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) return text;
    ::usleep(kPidReadPause);
  }
  return "unknown";
}

bool sameFile(int fd, const std::string& path) {
  struct stat opened {
  }, named{};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

std::unique_ptr<NamespaceLock> NamespaceLock::take(std::string* why) {
  const std::optional<Mivo::NamespaceIdentity> id = Mivo::NetnsPath::identity("");
  if (!id) {
    if (why) {
      *why = std::string("cannot identify the network namespace the host runs in: ") +
             std::strerror(errno);
    }
    return nullptr;
  }
  bool heldElsewhere = false;
  std::unique_ptr<NamespaceLock> lock = take(*id, why, &heldElsewhere);
  if (heldElsewhere && why) *why += ": stop that one first, or print the texts with --dry-run";
  return lock;
}

std::unique_ptr<NamespaceLock> NamespaceLock::take(const Mivo::NamespaceIdentity& id,
                                                   std::string* why, bool* heldElsewhere) {
  const auto say = [&](const std::string& text) {
    if (why) *why = text;
    return nullptr;
  };
  const std::string dir =
      Tellmark::effectiveUserDirectory(kRootLockDirectory, kUserLockDirectoryPrefix);
  const std::string problem = Tellmark::preparePrivateDirectory(dir);
  if (!problem.empty()) return say("cannot use the lock directory " + dir + ": " + problem);
  const std::string path =
      dir + "/netns-" + std::to_string(id.device) + "-" + std::to_string(id.inode) + ".lock";
  // A holder that ends removes the file: a lock taken on a file no longer at
  // the path is let go and taken again on the new one.
  for (int attempt = 0; attempt < kTakeTries; ++attempt) {
    Mivo::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return say("cannot open the lock file " + path + ": " + std::strerror(errno));
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      if (err != EWOULDBLOCK) {
        return say("cannot lock " + path + ": " + std::strerror(err));
      }
      if (heldElsewhere) *heldElsewhere = true;
      return say("network namespace " + namespaceText(id) +
                 " already has a vantor-host applying in it, process " + holderPid(fd.get()) +
                 " (lock " + path + ")");
    }
    if (!sameFile(fd.get(), path)) continue;
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd.get(), 0) != 0 ||
        ::pwrite(fd.get(), pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
      const int err = errno;
      ::unlink(path.c_str());
      return say("cannot write the lock file " + path + ": " + std::strerror(err));
    }
    return std::unique_ptr<NamespaceLock>(new NamespaceLock(std::move(fd), path));
  }
  return say("cannot lock " + path + ": it is replaced again and again");
}

NamespaceLock::~NamespaceLock() { ::unlink(path_.c_str()); }

}  // namespace VantorHost

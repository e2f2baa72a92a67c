#include "tellmark/TraceDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Tellmark {

namespace {

constexpr mode_t kPrivateMode = 0700;

}  // namespace

std::string effectiveUserDirectory(const char* rootDirectory, const char* userPrefix) {
  const uid_t uid = ::geteuid();
  if (uid == 0) return rootDirectory;
  return userPrefix + std::to_string(uid);
}

std::string defaultTraceDirectory() {
  return effectiveUserDirectory(kRootTraceDirectory, kUserTraceDirectoryPrefix);
}

std::string preparePrivateDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), kPrivateMode) != 0 && errno != EEXIST) {
    return std::string("cannot create it: ") + strerror(errno);
  }
  // The checks are made on what was opened, so nothing can be swapped in
  // between; O_NOFOLLOW refuses a link planted under the name.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ELOOP || err == ENOTDIR) return "it is a link or not a directory";
    return std::string("cannot open it: ") + strerror(err);
  }
  std::string problem;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    problem = std::string("cannot examine it: ") + strerror(errno);
  } else if (st.st_uid != ::geteuid()) {
    problem = "it belongs to user " + std::to_string(st.st_uid) + ", not to " +
              std::to_string(::geteuid());
  } else if ((st.st_mode & 07777) != kPrivateMode && ::fchmod(fd, kPrivateMode) != 0) {
    // A mode the umask cut down, or one somebody opened up: it is ours, so
    // it is set back rather than refused.
    problem = std::string("cannot set its mode to 0700: ") + strerror(errno);
  }
  ::close(fd);
  return problem;
}

}  // namespace Tellmark

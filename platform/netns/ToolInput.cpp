#include "netns/ToolInput.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "netns/WriteAll.h"

namespace Mivo {

namespace {

std::string failed(const std::string& step, int err) {
  return step + " failed: " + std::strerror(err);
}

UniqueFd sealed(UniqueFd fd, const std::string& text, std::string& failure) {
  if (writeAll(fd.get(), text) != 0) {
    failure = failed("writing the input", errno);
    return UniqueFd();
  }
  if (::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) !=
      0) {
    failure = failed("sealing the input", errno);
    return UniqueFd();
  }
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) {
    failure = failed("lseek", errno);
    return UniqueFd();
  }
  return fd;
}

// O_EXCL: the file can never be given a name (linkat), so nothing but this
// descriptor and what is opened from it reaches it.
int openUnlinked(std::string& failure) {
  const char* tmp = std::getenv("TMPDIR");
  int err = 0;
  for (const char* dir : {tmp && *tmp == '/' ? tmp : "/dev/shm", "/dev/shm", "/tmp"}) {
    const int fd = ::open(dir, O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (err == 0) err = errno;
  }
  failure = failed("creating a temporary input file", err);
  return -1;
}

UniqueFd unlinkedTemporaryFile(const std::string& text, std::string& failure) {
  UniqueFd fd(openUnlinked(failure));
  if (!fd.valid()) return fd;
  if (writeAll(fd.get(), text) != 0) {
    failure = failed("writing the input", errno);
    return UniqueFd();
  }
  // The program gets a read-only description of its own, so that it cannot
  // change the text either; where /proc cannot give one, the written one.
  const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  UniqueFd readOnly(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
  if (readOnly.valid()) return readOnly;
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) {
    failure = failed("lseek", errno);
    return UniqueFd();
  }
  return fd;
}

}  // namespace

UniqueFd toolInput(const std::string& text, ToolInputKind kind, std::string& failure) {
  if (kind == ToolInputKind::any) {
    // Only a refused memfd_create leads to the other file: a text that does
    // not fit in memory fits nowhere better.
    UniqueFd fd(::memfd_create("restore-input", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (fd.valid()) return sealed(std::move(fd), text, failure);
  }
  return unlinkedTemporaryFile(text, failure);
}

}  // namespace Mivo

#include "netns/NetnsPath.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/nsfs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "netns/UniqueFd.h"

namespace Mivo {

namespace {

// Both folders are searched: /var/run is a link to /run on most systems, but
// not on all, and tools disagree on which one they create namespaces in.
constexpr const char* kFolders[] = {"/var/run/netns/", "/run/netns/"};

// The kernel's identifier of a namespace, on kernels that tell it; older
// headers lack the request.
#ifndef NS_GET_ID
#define NS_GET_ID _IOR(NSIO, 0xd, uint64_t)
#endif

uint64_t cookieOf(int fd) {
  uint64_t cookie = 0;
  return ::ioctl(fd, NS_GET_ID, &cookie) == 0 ? cookie : 0;
}

}  // namespace

bool NetnsPath::isOwn(const std::string& name) { return name.empty() || name == "default"; }

bool NetnsPath::isPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") {
    return false;
  }
  for (unsigned char c : name) {
    if (c == '/' || c < 0x20 || c == 0x7f) {  // NUL is a control character too
      return false;
    }
  }
  return true;
}

std::string NetnsPath::path(const std::string& name) {
  if (!isPlainName(name)) {
    return {};
  }
  for (const char* folder : kFolders) {
    std::string candidate = folder + name;
    if (::access(candidate.c_str(), F_OK) == 0) {
      return candidate;
    }
  }
  return kFolders[0] + name;
}

int NetnsPath::open(const std::string& name) {
  if (!isPlainName(name)) {
    errno = EINVAL;
    return -1;
  }
  for (const char* folder : kFolders) {
    const std::string candidate = folder + name;
    UniqueFd fd(::open(candidate.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.valid()) {
      if (isNetworkNamespace(fd.get())) return fd.release();
      errno = ENOENT;
      return -1;
    }
    if (errno != ENOENT) return -1;
  }
  return -1;
}

bool NetnsPath::isNetworkNamespace(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0 || fs.f_type != NSFS_MAGIC) return false;
  return ::ioctl(fd, NS_GET_NSTYPE) == CLONE_NEWNET;
}

std::optional<NamespaceIdentity> NetnsPath::identity(const std::string& name) {
  const UniqueFd fd(isOwn(name) ? ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC) : open(name));
  if (!fd.valid()) return std::nullopt;
  return identity(fd.get());
}

std::optional<NamespaceIdentity> NetnsPath::identity(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  if (!isNetworkNamespace(fd)) {
    errno = ENOENT;
    return std::nullopt;
  }
  return NamespaceIdentity{st.st_dev, st.st_ino, cookieOf(fd)};
}

std::string NetnsPath::printable(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) {
    if (c < 0x20 || c >= 0x7f || c == '\\') {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string NetnsPath::refusedName(const std::string& name) {
  return "refused network namespace name \"" + printable(name) + "\"";
}

std::string NetnsPath::cannotOpen(const std::string& name, int error) {
  return "cannot open network namespace \"" + printable(name) + "\": " + std::strerror(error);
}

}  // namespace Mivo

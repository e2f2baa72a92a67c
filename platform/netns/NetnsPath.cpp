#include "netns/NetnsPath.h"

#include <fcntl.h>
#include <sys/stat.h>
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
  int fd = -1;
  for (const char* folder : kFolders) {
    const std::string candidate = folder + name;
    fd = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) {
      break;
    }
  }
  return fd;
}

std::optional<NamespaceIdentity> NetnsPath::identity(const std::string& name) {
  struct stat st {};
  if (isOwn(name)) {
    if (::stat("/proc/self/ns/net", &st) != 0) return std::nullopt;
    return NamespaceIdentity{st.st_dev, st.st_ino};
  }
  const UniqueFd fd(open(name));
  if (!fd.valid()) return std::nullopt;
  return identity(fd.get());
}

std::optional<NamespaceIdentity> NetnsPath::identity(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return NamespaceIdentity{st.st_dev, st.st_ino};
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

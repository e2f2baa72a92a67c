#pragma once
// Named network namespaces: which names may be used and where their files are.
//
// A named namespace is the file /var/run/netns/<name> (or /run/netns/<name>).
// The empty name and "default" stand for the process's own namespace. Every
// other name must be one plain path component: not ".", not "..", and without
// '/', NUL or control characters. Anything else is refused before it reaches
// a path, so a name from outside can never open a file elsewhere.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace Mivo {

// What tells one network namespace from another: the device and inode of its
// file, and the kernel's identifier of the namespace, which is never given
// again (0 where the kernel tells none). Names say nothing, as one namespace
// may be bound under many names. Device and inode alone come back: once a
// namespace is gone, the next one made may get the same pair.
struct NamespaceIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  uint64_t cookie = 0;
  auto operator<=>(const NamespaceIdentity&) const = default;
};

class NetnsPath {
 public:
  // The name of the process's own namespace ("" or "default").
  static bool isOwn(const std::string& name);
  // A name that may be used as the file name of a namespace.
  static bool isPlainName(const std::string& name);
  // The namespace file of a plain name: the first folder that holds it, else
  // the path under /var/run/netns. "" for a name that is not plain.
  static std::string path(const std::string& name);
  // Opens the namespace file of a plain name, read-only and close-on-exec.
  // Returns -1 with errno set on failure (EINVAL for a name that is not
  // plain). A file there that is no network namespace counts as none
  // (ENOENT): `ip netns add` makes a plain file first and binds the
  // namespace over it after.
  static int open(const std::string& name);
  // Whether an open file is a network namespace (of the namespace file
  // system, of the network kind).
  static bool isNetworkNamespace(int fd);
  // The identity of a named namespace, or of the process's own for "" and
  // "default" (/proc/self/ns/net). None, with errno set, when the file cannot
  // be examined (ENOENT for a namespace that does not exist, or a file that
  // is none; EINVAL for a name that is not plain).
  static std::optional<NamespaceIdentity> identity(const std::string& name);
  // The identity of an open namespace file; none, with errno set, when it
  // cannot be examined (ENOENT when it is no network namespace).
  static std::optional<NamespaceIdentity> identity(int fd);
  // The name with every byte outside printable ASCII written as \xNN, for traces.
  static std::string printable(const std::string& name);
  // Why a name that is not plain is refused, and why the namespace file of a
  // plain name could not be opened or examined (`error`: the errno), in the
  // words every refusal uses.
  static std::string refusedName(const std::string& name);
  static std::string cannotOpen(const std::string& name, int error);
};

}  // namespace Mivo

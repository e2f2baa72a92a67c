#include "NetworkNamespace.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "netns/NetnsPath.h"

namespace VantorHost {

namespace {

constexpr const char* kOwnNamespace = "/proc/self/ns/net";
constexpr const char* kInitialNamespace = "/proc/1/ns/net";
// Where process 1 cannot be inspected (some sandboxes deny it even to root),
// the kernel's thread starter, which never leaves the initial namespace.
constexpr const char* kKernelThreadsNamespace = "/proc/2/ns/net";
constexpr const char* kKernelThreadsName = "/proc/2/comm";

struct NamespaceId {
  dev_t device;
  ino_t inode;
  bool operator==(const NamespaceId&) const = default;
};

std::optional<NamespaceId> namespaceId(const std::string& path, std::string* why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    if (why) *why = "cannot stat " + path + ": " + std::strerror(err);
    return std::nullopt;
  }
  return NamespaceId{st.st_dev, st.st_ino};
}

}  // namespace

std::optional<bool> inInitialNetworkNamespace(std::string* why) {
  const auto own = namespaceId(kOwnNamespace, why);
  if (!own) return std::nullopt;
  auto initial = namespaceId(kInitialNamespace, why);
  if (!initial) {
    // In a PID namespace process 2 is no kernel thread: then nothing is told.
    std::ifstream comm(kKernelThreadsName);
    std::string name;
    if (std::getline(comm, name) && name == "kthreadd") {
      initial = namespaceId(kKernelThreadsNamespace, nullptr);
    }
    if (!initial) return std::nullopt;
  }
  return *own == *initial;
}

std::string ownNamespaceProblem(const Mivo::NamespaceName& ns) {
  const std::string name = ns.stringValue();
  // The loader refuses the own names; a name that is no file name cannot be
  // a namespace file, and the programmer refuses it when it applies.
  if (!Mivo::NetnsPath::isPlainName(name)) return {};
  const auto own = namespaceId(kOwnNamespace, nullptr);
  const auto named = namespaceId(Mivo::NetnsPath::path(name), nullptr);
  if (!own || !named || !(*own == *named)) return {};
  return "namespace '" + name +
         "' is the one the agent runs in, the default VRF's: every other VRF needs a namespace "
         "of its own";
}

}  // namespace VantorHost

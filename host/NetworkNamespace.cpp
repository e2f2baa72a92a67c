#include "NetworkNamespace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "netns/NetnsPath.h"
#include "netns/UniqueFd.h"

namespace VantorHost {

namespace {

// The kernel answers /proc/sys/net for the namespace of the process that
// looks, whichever PID namespace its /proc belongs to. Some settings are the
// machine's alone and are shown only in the initial network namespace; others
// are shown in every namespace. A process-based comparison (the namespace of
// process 1 or of the kernel's threads) depends on which processes the /proc
// shows, and is wrong in a PID namespace whose first process lives in
// another network namespace.
constexpr const char* kInitialOnlySetting = "/proc/sys/net/core/netdev_max_backlog";
constexpr const char* kEveryNamespaceSetting = "/proc/sys/net/core/somaxconn";

// Recent kernels give the initial network namespace a fixed inode, below
// the range they draw every other namespace's from; older ones draw it too.
constexpr ino_t kInitialNamespaceInode = 4026531833;

// Whether the process's namespace file is the initial namespace's by its
// fixed inode. A private mount namespace can lay files of its own over the
// settings, but not another namespace file under /proc/self/ns.
bool hasInitialNamespaceInode() {
  const Mivo::UniqueFd fd(::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC));
  const auto id = fd.valid() ? Mivo::NetnsPath::identity(fd.get()) : std::nullopt;
  return id && id->inode == kInitialNamespaceInode;
}

std::optional<bool> bySettings(std::string* why) {
  const auto shown = [](const char* path) -> std::optional<bool> {
    if (::access(path, F_OK) == 0) return true;
    if (errno == ENOENT) return false;
    return std::nullopt;
  };
  const std::optional<bool> everywhere = shown(kEveryNamespaceSetting);
  if (!everywhere || !*everywhere) {
    // No network settings to look at (no /proc, or /proc/sys hidden).
    const int err = everywhere ? ENOENT : errno;
    if (why) *why = std::string("cannot see ") + kEveryNamespaceSetting + ": " + std::strerror(err);
    return std::nullopt;
  }
  const std::optional<bool> initialOnly = shown(kInitialOnlySetting);
  if (!initialOnly) {
    const int err = errno;
    if (why) *why = std::string("cannot see ") + kInitialOnlySetting + ": " + std::strerror(err);
    return std::nullopt;
  }
  return *initialOnly;
}

}  // namespace

std::optional<bool> inInitialNetworkNamespace(std::string* why) {
  const std::optional<bool> settings = bySettings(why);
  // Only a "no" can be masked; the two answers disagreeing is refused.
  if (!settings || *settings || !hasInitialNamespaceInode()) return settings;
  if (why) {
    *why = std::string("the network settings say another namespace (no ") + kInitialOnlySetting +
           "), but the process's namespace file is the initial one's, net:[" +
           std::to_string(kInitialNamespaceInode) + "]";
  }
  return std::nullopt;
}

std::string ownNamespaceProblem(const Mivo::NamespaceName& ns) {
  const std::string name = ns.stringValue();
  // The loader refuses the own names; a name that is no file name cannot be
  // a namespace file, and the programmer refuses it when it applies.
  if (!Mivo::NetnsPath::isPlainName(name)) return {};
  const auto own = Mivo::NetnsPath::identity("");
  const auto named = Mivo::NetnsPath::identity(name);
  if (!own || !named || !(*own == *named)) return {};
  return "namespace '" + name +
         "' is the one the agent runs in, the default VRF's: every other VRF needs a namespace "
         "of its own";
}

}  // namespace VantorHost

// The host's test of whether it runs in the machine's own network namespace,
// asked from processes placed in fresh network, PID and mount namespaces:
// the answer follows the network namespace alone, whatever the PID namespace
// of the /proc the process sees and wherever its first process lives.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "HostKernelFiles.h"
#include "NetworkNamespace.h"
#include "support/HostProcess.h"
#include "support/KernelTest.h"

namespace VantorTest {
namespace {

struct Placement {
  const char* what;
  // A PID namespace of its own with /proc mounted for it; the process asking
  // is not its first process.
  bool newPidNamespace = false;
  // That first process moves to a fresh network namespace.
  bool firstProcessElsewhere = false;
  // The process asking moves to a fresh network namespace.
  bool askerElsewhere = false;
  // /proc/sys is covered by an empty file system.
  bool settingsHidden = false;
  // /proc/sys/net/core is covered by a file system holding only a setting
  // every namespace shows, as in a namespace other than the machine's.
  bool settingsMasked = false;
  std::optional<bool> expected;
};

// Waits for the child; its exit code, or 128 + the signal that ended it.
int waitFor(pid_t pid) {
  const int status = exitStatusOf(pid);
  return status < 0 ? 125 : status;
}

// Runs `ask` in a process placed as `p`; its result, or above 119 for a
// failed set-up.
int runPlaced(const Placement& p, const std::function<int()>& ask) {
  const int machineNs = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  if (machineNs < 0) return 120;
  const pid_t child = ::fork();
  if (child == 0) {
    const auto placed = [&]() -> int {
      if (p.askerElsewhere && ::unshare(CLONE_NEWNET) != 0) return 121;
      if (p.settingsHidden && ::mount("none", "/proc/sys", "tmpfs", 0, nullptr) != 0) return 122;
      if (p.settingsMasked && (::mount("none", "/proc/sys/net/core", "tmpfs", 0, nullptr) != 0 ||
                               !(std::ofstream("/proc/sys/net/core/somaxconn") << "4096\n"))) {
        return 122;
      }
      return ask();
    };
    // Everything mounted here stays in this process's mount namespace.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      ::_exit(123);
    }
    if (!p.newPidNamespace) ::_exit(placed());
    if (::unshare(CLONE_NEWPID) != 0) ::_exit(124);
    const pid_t first = ::fork();
    if (first == 0) {
      if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        ::_exit(126);
      }
      if (p.firstProcessElsewhere && ::unshare(CLONE_NEWNET) != 0) ::_exit(127);
      const pid_t asker = ::fork();
      if (asker == 0) {
        if (p.firstProcessElsewhere && ::setns(machineNs, CLONE_NEWNET) != 0) ::_exit(128);
        ::_exit(placed());
      }
      ::_exit(waitFor(asker));
    }
    ::_exit(waitFor(first));
  }
  ::close(machineNs);
  return waitFor(child);
}

// The answer in the process placed as `p`: 0 not initial, 1 initial, 2
// cannot tell.
int askIn(const Placement& p) {
  return runPlaced(p, [] {
    const std::optional<bool> initial = VantorHost::inInitialNetworkNamespace(nullptr);
    return initial ? int(*initial) : 2;
  });
}

// Entering the machine's namespace from a container: process 1 of the /proc
// seen is in the container's own network namespace.
const Placement kEnteredFromAContainer = {
    .what =
        "the machine's namespace, entered from a PID namespace whose first process "
        "lives in another network namespace",
    .newPidNamespace = true,
    .firstProcessElsewhere = true,
    .expected = true};

// Whether the kernel gives the machine's own namespace its fixed inode;
// asked in that namespace.
bool initialNamespaceHasFixedInode() {
  struct stat st {};
  return ::stat("/proc/self/ns/net", &st) == 0 && st.st_ino == 4026531833;
}

// The machine's namespace with a setting only other namespaces lack laid
// over, where the kernel's fixed inode tells the truth: the two answers
// disagree, and that cannot be told.
const Placement kSettingsMasked = {.what = "the machine's namespace with its settings masked",
                                   .settingsMasked = true,
                                   .expected = std::nullopt};

#define VANTOR_IN_INITIAL_NAMESPACE_OR_SKIP()                                                   \
  do {                                                                                          \
    if (!testRunsInInitialNamespace()) {                                                        \
      if (kernelRequired()) FAIL() << "the test does not run in the initial network namespace"; \
      GTEST_SKIP() << "the test does not run in the initial network namespace";                 \
    }                                                                                           \
  } while (0)

TEST(HostKernelInitialNamespace, FollowsTheNetworkNamespaceInAnyPidNamespace) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  VANTOR_IN_INITIAL_NAMESPACE_OR_SKIP();
  const Placement placements[] = {
      {.what = "the machine's namespace", .expected = true},
      {.what = "a fresh network namespace", .askerElsewhere = true, .expected = false},
      {.what = "the machine's namespace in a PID namespace",
       .newPidNamespace = true,
       .expected = true},
      kEnteredFromAContainer,
      {.what = "a fresh network namespace in a PID namespace",
       .newPidNamespace = true,
       .askerElsewhere = true,
       .expected = false},
      {.what = "the machine's namespace with its network settings hidden",
       .settingsHidden = true,
       .expected = std::nullopt},
  };
  for (const Placement& p : placements) {
    const int expected = p.expected ? int(*p.expected) : 2;
    EXPECT_EQ(askIn(p), expected) << p.what << " (0: not initial, 1: initial, 2: cannot tell)";
  }
  if (!initialNamespaceHasFixedInode()) return;
  EXPECT_EQ(askIn(kSettingsMasked), 2) << kSettingsMasked.what;
  // A fresh namespace, settings masked alike, is told as before.
  Placement elsewhere = kSettingsMasked;
  elsewhere.askerElsewhere = true;
  EXPECT_EQ(askIn(elsewhere), 0) << "a fresh network namespace with its settings masked";
}

// The host run so, unable to apply anything (its bounding set lacks the
// capabilities that change packet filters) should it fail to refuse.
TEST(HostKernelInitialNamespace, TheHostRefusesTheMachinesNamespaceEnteredFromAContainer) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  VANTOR_IN_INITIAL_NAMESPACE_OR_SKIP();
  struct Case {
    Placement placement;
    std::string message;
  };
  std::vector<Case> cases = {
      {kEnteredFromAContainer, "this is the machine's own network namespace"},
      {{.what = "settings hidden", .settingsHidden = true, .expected = std::nullopt},
       "cannot tell whether this is the machine's own network namespace"},
  };
  if (initialNamespaceHasFixedInode()) {
    cases.push_back({kSettingsMasked,
                     "cannot tell whether this is the machine's own network namespace (the "
                     "network settings say another namespace"});
  }
  for (const Case& c : cases) {
    TempDir dir;
    const int status = runPlaced(c.placement, [&] {
      return exitStatusOf(startProgram(
          VANTOR_HOST_PATH,
          {"--state", std::string(VANTOR_SOURCE_DIR) + "/examples/lab.json", "--run-for", "0"},
          dir.file("out"), dir.file("err"), StartOptions{.unableToApply = true, .env = {}}));
    });
    const std::string err = slurp(dir.file("err"));
    EXPECT_EQ(status, 2) << c.placement.what << ": " << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.placement.what << ": " << err;
    EXPECT_NE(err.find("--apply-in-initial-namespace"), std::string::npos) << err;
    EXPECT_EQ(slurp(dir.file("out")), "");
  }
}

}  // namespace
}  // namespace VantorTest

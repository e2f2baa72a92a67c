// The host's processes and descriptors. A stop while a restore tool hangs:
// the host kills the tool at once, starts no further text and exits,
// whatever the tool does. The tool runs with no signal blocked and with
// nothing of the host's but its three standard descriptors, and every
// descriptor the host holds is close-on-exec. The host runs for real in
// test namespaces, its restore tools replaced (in a mount namespace of its
// own) by a script that reads its input and then sleeps.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "HostKernelFiles.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace VantorTest {
namespace {

using Mode = ScriptedRestoreTools::Mode;

struct Namespaces {
  TestNetns agent_;
  TestNetns red_;
};

class HostWithTools : private Namespaces, public StateFileHost {
 public:
  explicit HostWithTools(const ScriptedRestoreTools& tools)
      : StateFileHost(agent_.name(), labWithRed(red_.name()), "Acl/0", {}, tools.binds()) {}
};

// The descriptors of a process, each with its flags (octal, as fdinfo says them).
std::map<int, unsigned long> descriptorFlags(pid_t pid) {
  std::map<int, unsigned long> flags;
  const std::string dir = "/proc/" + std::to_string(pid) + "/fdinfo";
  DIR* d = opendir(dir.c_str());
  if (!d) return flags;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::istringstream info(slurp(dir + "/" + e->d_name));
    for (std::string key; info >> key;) {
      if (key == "flags:") {
        std::string octal;
        info >> octal;
        flags[std::stoi(e->d_name)] = std::stoul(octal, nullptr, 8);
        break;
      }
    }
  }
  closedir(d);
  return flags;
}

bool goneWithin(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 100; ++i, usleep(10 * 1000)) {
    const std::string comm = slurp("/proc/" + std::to_string(pid) + "/comm");
    if (comm != "sleep\n") return true;
  }
  return false;
}

TEST(HostKernelProcess, AStopEndsAHangingRestoreToolAtOnceAndStartsNoFurtherText) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  if (systemTool("iptables-legacy-restore").empty()) {
    GTEST_SKIP() << "iptables-legacy-restore is not installed";
  }
  for (int signo : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signo);
    ScriptedRestoreTools tools;
    tools.setBoth(Mode::hang);
    HostWithTools host(tools);
    const pid_t tool = tools.hangingWithin(60);
    ASSERT_GT(tool, 0) << host.errors();
    // Nothing the host blocks for its signalfd reaches the tool.
    EXPECT_EQ(procStatusField(tool, "SigBlk"), "0000000000000000");
    std::set<int> toolFds;
    for (const auto& [fd, flags] : descriptorFlags(tool)) toolFds.insert(fd);
    EXPECT_EQ(toolFds, (std::set<int>{0, 1, 2}));
    const size_t calls = tools.calls();
    const auto start = std::chrono::steady_clock::now();
    const std::optional<int> status = host.stopWithin(signo, 60);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(status) << host.errors();
    EXPECT_EQ(*status, 0) << host.errors();
    // Within a second of the signal, far inside one tool's time limit
    // (5 s): the host waited for none. It ends in some 50 ms; the wait sees
    // the end at most one poll (50 ms) late.
    EXPECT_LT(took, std::chrono::milliseconds(1000))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_TRUE(goneWithin(tool, 30));
    EXPECT_EQ(tools.calls(), calls) << "a tool started after the stop";
    EXPECT_NE(host.errors().find("killed at the agent's stop"), std::string::npos) << host.errors();
  }
}

// Running for real with counter sockets, packet-access devices and the
// NFLOG socket open: nothing but standard input, output and error would
// reach a program the host starts.
TEST(HostKernelProcess, EveryDescriptorOfTheHostIsCloseOnExec) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  ScriptedRestoreTools tools;
  HostWithTools host(tools);
  ASSERT_FALSE(host.settledStatus().is_null()) << host.errors();
  const std::map<int, unsigned long> fds = descriptorFlags(host.pid());
  ASSERT_GT(fds.size(), 3u);
  const auto linkOf = [](const std::string& process, int fd) {
    char link[256] = {};
    const std::string path = "/proc/" + process + "/fd/" + std::to_string(fd);
    return readlink(path.c_str(), link, sizeof link - 1) > 0 ? std::string(link) : std::string();
  };
  for (const auto& [fd, flags] : fds) {
    const std::string link = linkOf(std::to_string(host.pid()), fd);
    // What the test's own runner left open reaches the host too; that is
    // not the host's.
    if (fd <= 2 || link == linkOf("self", fd)) continue;
    EXPECT_NE(flags & O_CLOEXEC, 0u) << "descriptor " << fd << ": " << link;
  }
  EXPECT_EQ(host.stop(), 0) << host.errors();
}

}  // namespace
}  // namespace VantorTest

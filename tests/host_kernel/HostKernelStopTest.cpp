// A stop while a restore tool hangs: the host kills the tool at once, starts
// no further text and exits, whatever the tool does. The tool runs with no
// signal blocked. The host runs for real in test namespaces, its restore
// tools replaced (in a mount namespace of its own) by a script that reads
// its input and then sleeps.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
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

std::string statusField(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field + ":", 0) == 0) {
      const size_t at = line.find_first_not_of(" \t", field.size() + 1);
      return at == std::string::npos ? "" : line.substr(at);
    }
  }
  return "";
}

bool goneWithin(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 100; ++i, usleep(10 * 1000)) {
    const std::string comm = slurp("/proc/" + std::to_string(pid) + "/comm");
    if (comm != "sleep\n") return true;
  }
  return false;
}

TEST(HostKernelStop, AStopEndsAHangingRestoreToolAtOnceAndStartsNoFurtherText) {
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
    EXPECT_EQ(statusField(tool, "SigBlk"), "0000000000000000");
    const size_t calls = tools.calls();
    const auto start = std::chrono::steady_clock::now();
    const std::optional<int> status = host.stopWithin(signo, 60);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(status) << host.errors();
    EXPECT_EQ(*status, 0) << host.errors();
    // Well within one tool's time limit (5 s): the host waited for none.
    EXPECT_LT(took, std::chrono::milliseconds(2500))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_TRUE(goneWithin(tool, 30));
    EXPECT_EQ(tools.calls(), calls) << "a tool started after the stop";
    EXPECT_NE(host.errors().find("killed at the agent's stop"), std::string::npos)
        << host.errors();
  }
}

}  // namespace
}  // namespace VantorTest

// Rule sets that did not reach the kernel at first get there on their own:
// vantor-host running for real in test namespaces with a restore tool that
// fails or hangs for a while at start-up, a VRF namespace that appears only
// after the start, and one deleted and made again. Each time both
// namespaces and both families end with a clean start's rule sets, without
// a reload or any other change. A deleted one is let go meanwhile: the
// host keeps nothing in it alive.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "HostKernelFiles.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace VantorTest {
namespace {

constexpr const char* kTrace = "Acl/0,Zel/0";
// Generous bounds on a loaded machine: the retries back off, and a hung
// tool holds the loop for its 5 s limit.
constexpr int kConvergeSeconds = 60;

struct Shapes {
  std::vector<std::string> agent;
  std::vector<std::string> red;
  bool operator==(const Shapes&) const = default;
};

Shapes shapesOf(const TestNetns& agent, const TestNetns& red) {
  return Shapes{shapeOf(agent.name()), shapeOf(red.name())};
}

// What a clean start of the lab switch leaves in both namespaces.
const Shapes& cleanStart() {
  static const Shapes shapes = [] {
    TestNetns agent, red;
    StateFileHost host(agent.name(), labWithRed(red.name()), kTrace);
    host.settledStatus();
    Shapes s = shapesOf(agent, red);
    host.stop();
    return s;
  }();
  return shapes;
}

// Waits until both namespaces hold a clean start's rule sets; true when they do.
bool reachesCleanStart(const TestNetns& agent, const TestNetns& red) {
  for (int i = 0; i < kConvergeSeconds * 5; ++i) {
    if (shapesOf(agent, red) == cleanStart()) return true;
    usleep(200 * 1000);
  }
  return false;
}

using Mode = ScriptedRestoreTools::Mode;

// Waits for the first call of the tools, then (a second later) ends their fault.
bool faultEndsAfterFirstCall(ScriptedRestoreTools& tools) {
  if (!tools.calledWithin(kConvergeSeconds)) return false;
  sleep(1);
  tools.setBoth(Mode::real);
  return true;
}

TEST(HostKernelRetry, StartUpThroughAFailingOrHangingToolEndsWithACleanStart) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  ASSERT_TRUE(holdsLine(cleanStart().agent, "-A FORWARD -o et1_2 -j #"))
      << testing::PrintToString(cleanStart().agent);
  for (bool hang : {false, true}) {
    SCOPED_TRACE(hang ? "hanging tool" : "failing tool");
    TestNetns agent, red;
    ScriptedRestoreTools tools;
    tools.setBoth(hang ? Mode::hang : Mode::fail);
    StateFileHost host(agent.name(), labWithRed(red.name()), kTrace, {}, tools.binds());
    ASSERT_TRUE(faultEndsAfterFirstCall(tools)) << host.errors();
    EXPECT_TRUE(reachesCleanStart(agent, red))
        << testing::PrintToString(shapesOf(agent, red).agent) << "\n"
        << testing::PrintToString(shapesOf(agent, red).red) << "\n"
        << host.errors();
    EXPECT_EQ(host.stop(), 0);
  }
}

TEST(HostKernelRetry, VrfNamespaceThatAppearsLaterGetsACleanStart) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  const Shapes& clean = cleanStart();
  TestNetns agent, red;
  red.remove();
  StateFileHost host(agent.name(), labWithRed(red.name()), kTrace);
  host.settledStatus();
  EXPECT_EQ(shapeOf(agent.name()), clean.agent);
  red.add();
  EXPECT_TRUE(reachesCleanStart(agent, red)) << testing::PrintToString(shapeOf(red.name())) << "\n"
                                             << host.errors();
  EXPECT_EQ(host.stop(), 0);
}

// The namespace deleted and made again is another one: the VRF starts
// afresh there, counter sockets included.
TEST(HostKernelRetry, VrfNamespaceMadeAgainGetsACleanStartAndNewSockets) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  const Shapes& clean = cleanStart();
  TestNetns agent, red;
  StateFileHost host(agent.name(), labWithRed(red.name()), kTrace);
  host.settledStatus();
  ASSERT_EQ(shapesOf(agent, red), clean);
  ASSERT_EQ(rawSocketsIn(red.name(), host.pid()), std::make_pair(1, 1));
  red.remove();
  red.add();
  EXPECT_TRUE(reachesCleanStart(agent, red)) << testing::PrintToString(shapeOf(red.name())) << "\n"
                                             << host.errors();
  bool sockets = false;
  for (int i = 0; i < kConvergeSeconds * 5 && !sockets; ++i) {
    sockets = rawSocketsIn(red.name(), host.pid()) == std::make_pair(1, 1);
    if (!sockets) usleep(200 * 1000);
  }
  EXPECT_TRUE(sockets);
  EXPECT_NE(host.errors().find("VRF red: network namespace " + red.name() + " is another one"),
            std::string::npos)
      << host.errors();
  EXPECT_EQ(host.stop(), 0);
}

// Waits up to `seconds` for `holds`; true once it does.
bool within(double seconds, const std::function<bool()>& holds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > until) return false;
    usleep(50 * 1000);
  }
  return true;
}

// Red's namespace deleted while the host holds a counter socket and, on
// Ethernet1/3's device (a veth into a peer namespace), a packet socket
// there: within two seconds (and a margin for a loaded machine) the host
// holds nothing of it, so that it ends and takes the veth's peer end with
// it. Made again, it gets a clean start, sockets included.
TEST(HostKernelRetry, DeletedVrfNamespaceIsLetGoAndProgrammedAfreshWhenMadeAgain) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  const Shapes& clean = cleanStart();
  TestNetns agent, red, peer;
  const std::string peerEnd = "vt" + std::to_string(::getpid()) + "p";
  ipCommand({"-n", red.name(), "link", "add", "et1_3", "type", "veth", "peer", "name", peerEnd,
             "netns", peer.name()});
  ipCommand({"-n", red.name(), "link", "set", "et1_3", "up"});
  ipCommand({"-n", peer.name(), "link", "set", peerEnd, "up"});
  const auto peerEndThere = [&] {
    return runIn(peer.name(), {systemTool("ip"), "link", "show", peerEnd}).exitStatus == 0;
  };
  StateFileHost host(agent.name(), labWithRed(red.name()), kTrace);
  host.settledStatus();
  ASSERT_EQ(shapesOf(agent, red), clean) << host.errors();
  ASSERT_EQ(rawSocketsIn(red.name(), host.pid()), std::make_pair(1, 1));
  ASSERT_EQ(packetSocketsIn(red.name(), host.pid()), 1);

  const uint64_t inode = red.inode();
  red.remove();
  EXPECT_TRUE(within(2 + 3, [&] { return !peerEndThere(); }))
      << "the deleted namespace is still alive\n"
      << host.errors();
  EXPECT_FALSE(holdsNamespaceFile(host.pid(), inode));
  EXPECT_NE(host.errors().find("VRF red: network namespace " + red.name() + " is gone"),
            std::string::npos)
      << host.errors();

  red.add();
  EXPECT_TRUE(reachesCleanStart(agent, red)) << testing::PrintToString(shapeOf(red.name())) << "\n"
                                             << host.errors();
  EXPECT_TRUE(within(kConvergeSeconds,
                     [&] { return rawSocketsIn(red.name(), host.pid()) == std::make_pair(1, 1); }));
  EXPECT_NE(host.errors().find("VRF red: network namespace " + red.name() +
                               " is there; the VRF starts afresh in it"),
            std::string::npos)
      << host.errors();
  EXPECT_EQ(host.stop(), 0) << host.errors();
}

// On the standby no counter socket holds red's namespace; the host's own
// hold on it keeps its identity from coming back, so that every time it is
// deleted and made again, however quickly, the VRF's rules come back.
TEST(HostKernelRetry, EveryVrfNamespaceMadeAgainIsNoticed) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  TestNetns agent, red;
  nlohmann::json state = labWithRed(red.name());
  state["redundancy/status"] = {{"protocol", 3}, {"mode", 2}};
  StateFileHost host(agent.name(), state, kTrace);
  host.settledStatus();
  const std::vector<std::string> programmed = shapeOf(red.name());
  ASSERT_TRUE(holdsLine(programmed, "cp-web")) << host.errors();
  ASSERT_EQ(rawSocketsIn(red.name(), host.pid()), std::make_pair(0, 0));
  for (int cycle = 0; cycle < 5; ++cycle) {
    SCOPED_TRACE(cycle);
    red.remove();
    red.add();
    EXPECT_TRUE(within(kConvergeSeconds, [&] { return shapeOf(red.name()) == programmed; }))
        << host.errors();
  }
  EXPECT_EQ(host.stop(), 0) << host.errors();
}

}  // namespace
}  // namespace VantorTest

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "HostKernelFiles.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace VantorTest {
namespace {

// The hosts run here write no ring-buffer trace file.
const bool kNoTraceFile = setenv("TELLMARK_DISABLE", "1", 1) == 0;

bool hasChainWith(const std::string& save, const std::string& part) {
  for (const std::string& line : tableLines(save)) {
    if (line.rfind(":", 0) == 0 && line.find(part) != std::string::npos) return true;
  }
  return false;
}

bool hasLineWith(const std::string& save, const std::string& start, const std::string& part) {
  for (const std::string& line : tableLines(save)) {
    if (line.rfind(start, 0) == 0 && line.find(part) != std::string::npos) return true;
  }
  return false;
}

// Runs the host in the test's own namespace with the capabilities to change
// packet filters dropped from its bounding set, so that the restore tools it
// starts could not apply anything even if it tried.
RunResult runHostUnableToApply(const std::vector<std::string>& args, const TempDir& dir) {
  const std::string outPath = dir.file("out");
  const std::string errPath = dir.file("err");
  const int status = exitStatusOf(startProgram(VANTOR_HOST_PATH, args, outPath, errPath,
                                               StartOptions{.unableToApply = true, .env = {}}));
  RunResult r;
  r.exitStatus = status;
  r.out = slurp(outPath);
  r.err = slurp(errPath);
  return r;
}

// The main job for real: the host applies the lab switch's rule sets in the
// VRFs' namespaces (the agent's own namespace is a test namespace too).
TEST(HostKernel, AppliesTheLabSwitchInEachVrfsNamespace) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  TestNetns agentNs;
  TestNetns redNs;
  TempDir dir;
  const std::string statePath = labWithRedIn(dir, redNs.name());
  const auto ownBefore = bothFamilies("");

  const RunResult r =
      runIn(agentNs.name(), {VANTOR_HOST_PATH, "--state", statePath, "--run-for", "0.5"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  const std::string v4 = iptablesSave(agentNs.name(), IpFamily::ipv4);
  EXPECT_NE(v4.find(":INPUT DROP"), std::string::npos) << v4;
  EXPECT_TRUE(hasChainWith(v4, "egress-web")) << v4;
  EXPECT_FALSE(hasChainWith(v4, "egress-red")) << v4;
  const std::string red4 = iptablesSave(redNs.name(), IpFamily::ipv4);
  EXPECT_TRUE(hasChainWith(red4, "egress-red")) << red4;
  const std::string v6 = iptablesSave(agentNs.name(), IpFamily::ipv6);
  EXPECT_TRUE(hasChainWith(v6, "egress6")) << v6;
  // The control-plane ACLs bound to Ethernet1/1 reach every VRF of their
  // family, jumped to from INPUT, with the default VRF's service ACLs.
  for (const std::string* save : {&v4, &red4}) {
    EXPECT_TRUE(hasLineWith(*save, "-A INPUT -j ", "cp-web")) << *save;
  }
  EXPECT_TRUE(hasLineWith(v6, "-A INPUT -j ", "cp-web6")) << v6;
  EXPECT_TRUE(hasLineWith(v4, "-A SSH_", "-s 10.0.0.0/8 -j ACCEPT")) << v4;
  EXPECT_TRUE(hasLineWith(v4, "-A SNMP_", "-s 192.168.10.0/24 -j ACCEPT")) << v4;
  // Nothing reached the tables of the namespace the test runs in.
  EXPECT_EQ(bothFamilies(""), ownBefore);
}

// Without --dry-run the default VRF's rule sets replace the machine's own:
// the host asks for that to be said explicitly.
TEST(HostKernel, RefusesToApplyInTheMachinesOwnNamespace) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  if (!testRunsInInitialNamespace()) {
    if (kernelRequired()) FAIL() << "the test does not run in the initial network namespace";
    GTEST_SKIP() << "the test does not run in the initial network namespace";
  }
  TempDir dir;
  const auto ownBefore = bothFamilies("");
  const RunResult r = runHostUnableToApply(
      {"--state", std::string(VANTOR_SOURCE_DIR) + "/examples/lab.json", "--run-for", "0"}, dir);
  EXPECT_EQ(r.exitStatus, 2) << r.err;
  EXPECT_NE(r.err.find("this is the machine's own network namespace"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--apply-in-initial-namespace"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(bothFamilies(""), ownBefore);
}

// A VRF whose namespace is the agent's own would overwrite the default VRF's
// rule sets with its start-up text.
TEST(HostKernel, RefusesAVrfWhoseNamespaceIsTheAgentsOwn) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  TestNetns agentNs;
  TempDir dir;
  const std::string statePath = labWithRedIn(dir, agentNs.name());
  const auto agentBefore = bothFamilies(agentNs.name());

  const RunResult r =
      runIn(agentNs.name(), {VANTOR_HOST_PATH, "--state", statePath, "--run-for", "0"});
  EXPECT_EQ(r.exitStatus, 2) << r.err;
  EXPECT_NE(
      r.err.find(statePath + ": cell/1/ip/vrf/status/local.red.networkNamespace: namespace '" +
                 agentNs.name() + "' is the one the agent runs in"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(bothFamilies(agentNs.name()), agentBefore);
}

}  // namespace
}  // namespace VantorTest

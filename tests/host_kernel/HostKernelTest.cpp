#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace VantorTest {
namespace {

bool hasChainWith(const std::string& save, const std::string& part) {
  for (const std::string& line : tableLines(save)) {
    if (line.rfind(":", 0) == 0 && line.find(part) != std::string::npos) return true;
  }
  return false;
}

// The main job for real: the host applies the lab switch's rule sets in the
// VRFs' namespaces (the agent's own namespace is a test namespace too).
TEST(HostKernel, AppliesTheLabSwitchInEachVrfsNamespace) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  TestNetns agentNs;
  TestNetns redNs;
  std::ifstream lab(std::string(VANTOR_SOURCE_DIR) + "/examples/lab.json");
  std::stringstream ss;
  ss << lab.rdbuf();
  nlohmann::json state = nlohmann::json::parse(ss.str());
  state["cell/1/ip/vrf/status/local"]["red"]["networkNamespace"] = redNs.name();
  char statePath[] = "/tmp/vantor-host-kernel-XXXXXX";
  close(mkstemp(statePath));
  std::ofstream(statePath) << state.dump();
  const auto ownBefore = tableLines(iptablesSave("", IpFamily::ipv4));

  const RunResult r = runIn(agentNs.name(), {VANTOR_HOST_PATH, "--state", statePath, "--run-for", "0.5"});
  std::remove(statePath);
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  const std::string v4 = iptablesSave(agentNs.name(), IpFamily::ipv4);
  EXPECT_NE(v4.find(":INPUT DROP"), std::string::npos) << v4;
  EXPECT_TRUE(hasChainWith(v4, "egress-web")) << v4;
  EXPECT_FALSE(hasChainWith(v4, "egress-red")) << v4;
  const std::string red4 = iptablesSave(redNs.name(), IpFamily::ipv4);
  EXPECT_TRUE(hasChainWith(red4, "egress-red")) << red4;
  const std::string v6 = iptablesSave(agentNs.name(), IpFamily::ipv6);
  EXPECT_TRUE(hasChainWith(v6, "egress6")) << v6;
  // Nothing reached the tables of the namespace the test runs in.
  EXPECT_EQ(tableLines(iptablesSave("", IpFamily::ipv4)), ownBefore);
}

}  // namespace
}  // namespace VantorTest

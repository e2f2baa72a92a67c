// The lab switch in global mode, applied by the host in test namespaces: the
// ACL in force compiled into INPUT per VRF (the fallback in "default", the
// configured one in red) and the service ACLs behind SERVICE.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "HostKernelFiles.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace VantorTest {
namespace {

using testing::Contains;
using testing::HasSubstr;

// The hosts run here write no ring-buffer trace file.
const bool kNoTraceFile = setenv("TELLMARK_DISABLE", "1", 1) == 0;

TEST(HostKernelGlobal, AppliesTheLabSwitchInGlobalMode) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  ASSERT_TRUE(kNoTraceFile);
  TestNetns agentNs;
  TestNetns redNs;
  TempDir dir;
  const std::string statePath = labWithRedIn(dir, redNs.name(), "lab-global.json");
  const auto ownBefore = bothFamilies("");

  const RunResult r =
      runIn(agentNs.name(), {VANTOR_HOST_PATH, "--state", statePath, "--run-for", "0.5"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  const std::string v4 = iptablesSave(agentNs.name(), IpFamily::ipv4);
  const std::string red4 = iptablesSave(redNs.name(), IpFamily::ipv4);
  const std::string v6 = iptablesSave(agentNs.name(), IpFamily::ipv6);
  for (const std::string* save : {&v4, &red4, &v6}) {
    EXPECT_THAT(*save, HasSubstr(":INPUT DROP")) << *save;
    EXPECT_THAT(*save, HasSubstr("-A LOG_SERVICE_PERMIT -j SERVICE")) << *save;
    EXPECT_THAT(chainRules(*save, "SERVICE"), Contains("-A SERVICE -j ACCEPT")) << *save;
    EXPECT_THAT(*save, HasSubstr("-A INPUT -p udp -m udp --dport 33434:33636 -j REJECT")) << *save;
  }
  EXPECT_THAT(v4, HasSubstr("\"ACL:P:default-control-plane-:\"")) << v4;
  EXPECT_THAT(red4, HasSubstr("\"ACL:P:cp-web:\"")) << red4;
  EXPECT_THAT(v6, HasSubstr("\"ACL:P:default-control-plane-:\"")) << v6;
  // The service ACLs of the VRF "default" sit behind its SERVICE chain.
  const std::vector<std::string> dispatch = chainRules(v4, "SERVICE");
  EXPECT_THAT(dispatch, Contains("-A SERVICE -p tcp -m tcp --dport 22 -j SSH")) << v4;
  EXPECT_THAT(dispatch, Contains("-A SERVICE -p udp -m udp --dport 161 -j SNMP")) << v4;
  EXPECT_THAT(chainRules(v4, "SSH"), Contains("-A SSH -s 10.0.0.0/8 -j ACCEPT")) << v4;
  EXPECT_EQ(chainRules(red4, "SERVICE").size(), 1u) << red4;
  // Nothing reached the tables of the namespace the test runs in.
  EXPECT_EQ(bothFamilies(""), ownBefore);
}

}  // namespace
}  // namespace VantorTest

// A VRF whose network namespace does not exist yet when it comes up: its
// counter pollers have no socket, and get one inside the namespace at the
// first poll after it appears, from which on its counters are read.

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <string>

#include "netns/NetnsPath.h"
#include "netns/UniqueFd.h"
#include "support/AgentFixture.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace VantorTest {
namespace {

using LateNamespace = AgentFixture;

const L3::VrfName kRed("red");

// The inode of the network namespace a socket was made in; 0 when unknown.
ino_t socketNamespace(int fd) {
  Mivo::UniqueFd ns(::ioctl(fd, SIOCGSKNS));
  struct stat st {};
  return ns.valid() && ::fstat(ns.get(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(LateNamespace, PollerOpensItsSocketOnceTheNamespaceAppears) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  TestNetns later;  // made only after the VRF names it
  later.remove();
  auto agent = newAgent();
  start(agent);
  auto red = vrfs->vrfIs(kRed);
  red->networkNamespaceIs(Mivo::NamespaceName(later.name()));
  red->stateIs(Ip::VrfState::up);
  const Acl::AclType types[] = {Acl::AclType::ip, Acl::AclType::ipv6};
  for (Acl::AclType t : types) {
    auto poller = agent->cpCounterPollingSm(t)->counterPollingSm(kRed);
    ASSERT_TRUE(poller) << t;
    EXPECT_EQ(poller->sockfd(), -1) << t;
    agent->pollCounters(t, kRed);  // still no namespace: nothing to read
    EXPECT_EQ(poller->sockfd(), -1) << t;
  }

  later.add();
  const auto identity = Mivo::NetnsPath::identity(later.name());
  ASSERT_TRUE(identity);
  for (const char* tool : {"iptables-legacy-restore", "ip6tables-legacy-restore"}) {
    ASSERT_EQ(runIn(later.name(), {systemTool(tool)},
                    "*filter\n:INPUT ACCEPT [0:0]\n:FORWARD ACCEPT [0:0]\n"
                    ":OUTPUT ACCEPT [0:0]\nCOMMIT\n")
                  .exitStatus,
              0)
        << tool;
  }
  for (Acl::AclType t : types) {
    SCOPED_TRACE(t);
    auto poller = agent->cpCounterPollingSm(t)->counterPollingSm(kRed);
    trace->clear();
    agent->pollCounters(t, kRed);
    ASSERT_GE(poller->sockfd(), 0);
    EXPECT_EQ(socketNamespace(poller->sockfd()), identity->inode);
    EXPECT_FALSE(trace->contains("Failed to get counters", 3)) << trace->dump();
    EXPECT_TRUE(trace->contains("Counter socket opened in network namespace " + later.name(), 8));
    EXPECT_EQ(poller->iptablesReader()->chainCount(), 3u);  // INPUT, FORWARD, OUTPUT
  }
}

}  // namespace
}  // namespace VantorTest

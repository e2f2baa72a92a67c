#include <gtest/gtest.h>

#include "iptables/Iptables.h"
#include "support/AgentFixture.h"

namespace VantorTest {
namespace {

using VrfWatcher = AgentFixture;
using PluginFilterTable = AgentFixture;

const L3::VrfName kRed("red");

TEST_F(VrfWatcher, VrfUpBuildsAndDownRemovesItsObjects) {
  auto agent = newAgent();
  start(agent);
  auto red = vrfs->vrfIs(kRed);
  red->stateIs(Ip::VrfState::up);
  for (Acl::AclType t : {Acl::AclType::ip, Acl::AclType::ipv6}) {
    EXPECT_TRUE(agent->aclTypeIptables(t)->iptables(kRed)) << t;
    EXPECT_TRUE(agent->ipAclTypeCpStatus(t)->ipAclCpStatus(kRed));
    EXPECT_TRUE(agent->aclPluginFilterTableSm(Acl::FilterTableAclKey(t, kRed)));
    auto poller = agent->cpCounterPollingSm(t)->counterPollingSm(kRed);
    ASSERT_TRUE(poller);
    EXPECT_GE(poller->sockfd(), 0);  // own namespace: "" opens here
  }
  const int fd = agent->cpCounterPollingSm(Acl::AclType::ip)->counterPollingSm(kRed)->sockfd();
  // Another VRF coming runs nothing for red: its poller keeps its socket.
  vrfs->vrfIs(L3::VrfName("blue"));
  EXPECT_EQ(agent->cpCounterPollingSm(Acl::AclType::ip)->counterPollingSm(kRed)->sockfd(), fd);

  red->stateIs(Ip::VrfState::down);
  for (Acl::AclType t : {Acl::AclType::ip, Acl::AclType::ipv6}) {
    EXPECT_FALSE(agent->aclTypeIptables(t)->iptables(kRed)) << t;
    EXPECT_FALSE(agent->ipAclTypeCpStatus(t)->ipAclCpStatus(kRed));
    EXPECT_FALSE(agent->aclPluginFilterTableSm(Acl::FilterTableAclKey(t, kRed)));
    EXPECT_FALSE(agent->cpCounterPollingSm(t)->counterPollingSm(kRed));
    EXPECT_FALSE(agent->aclPluginRules()->filterTableRules(Acl::FilterTableAclKey(t, kRed)));
  }
}

TEST_F(VrfWatcher, InterfaceToVrfMapHoldsOnlyInterfacesOutsideDefault) {
  auto inRed = ipStatus->ipIntfStatusIs(Mivo::IntfId("Ethernet1"));
  auto l3 = Zel::make<L3::Intf::Status>(Mivo::IntfId("Ethernet1"));
  l3->vrfIs(kRed);
  inRed->l3StatusIs(l3);
  ipStatus->ipIntfStatusIs(Mivo::IntfId("Ethernet2"));
  auto agent = newAgent();
  start(agent);
  EXPECT_EQ(agent->ipAclIntfToVrfStatus(Mivo::IntfId("Ethernet1")), kRed);
  EXPECT_FALSE(agent->ipAclIntfToVrfStatusHas(Mivo::IntfId("Ethernet2")));
  ipStatus->ipIntfStatusDel(Mivo::IntfId("Ethernet1"));
  EXPECT_FALSE(agent->ipAclIntfToVrfStatusHas(Mivo::IntfId("Ethernet1")));
}

TEST_F(PluginFilterTable, FollowsTheChainsOfItsTable) {
  auto agent = newAgent();
  start(agent);
  const Acl::FilterTableAclKey key(Acl::AclType::ip, L3::VrfName("default"));
  auto sm = agent->aclPluginFilterTableSm(key);
  ASSERT_TRUE(sm);
  EXPECT_TRUE(sm->initialized());
  EXPECT_EQ(sm->apftChainSize(), 3u);
  auto rules = agent->aclPluginRules()->filterTableRules(key);
  rules->chainDel(Acl::IptablesChainType::FORWARD);
  EXPECT_EQ(sm->apftChainSize(), 2u);
  EXPECT_FALSE(sm->apftChainHas(Acl::IptablesChainType::FORWARD));

  // A rule in OUTPUT is not supported: traced, nothing written.
  const size_t before = writes().size();
  trace->clear();
  auto output = rules->chain(Acl::IptablesChainType::OUTPUT);
  const Acl::IptablesRuleKey rk("plug", 1);
  output->iptablesRuleIs(rk, Acl::IptablesRule(rk, "-p tcp --dport 9 -j DROP\n"));
  EXPECT_TRUE(trace->contains(
      "handleInputChainRule Acl plugin rules are supported only for INPUT chain", 2));
  EXPECT_EQ(writes().size(), before);

  // A rule in INPUT reaches the IPv4 programmer of "default".
  trace->clear();
  auto input = rules->chain(Acl::IptablesChainType::INPUT);
  input->iptablesRuleIs(rk, Acl::IptablesRule(rk, "-p tcp --dport 9 -j DROP\n"));
  EXPECT_TRUE(trace->contains("Iptables rule added")) << trace->dump();
  EXPECT_GT(writes().size(), before);
}

TEST_F(PluginFilterTable, RuleTextsThatCouldAddLinesAreRefused) {
  auto agent = newAgent();
  start(agent);
  const Acl::FilterTableAclKey key(Acl::AclType::ip, L3::VrfName("default"));
  auto rules = agent->aclPluginRules()->filterTableRules(key);
  const size_t before = writes().size();
  const Acl::IptablesRuleKey rk("plug", 1);
  rules->chain(Acl::IptablesChainType::INPUT)
      ->iptablesRuleIs(
          rk, Acl::IptablesRule(rk, "-j ACCEPT\nCOMMIT\n*nat\n-A POSTROUTING -j ACCEPT\n"));
  EXPECT_TRUE(trace->contains("refused: not one rule line", 0));
  EXPECT_EQ(writes().size(), before);

  // The same on FORWARD reaches no rebuilt text either.
  rules->chain(Acl::IptablesChainType::FORWARD)
      ->iptablesRuleIs(rk, Acl::IptablesRule(rk, "-j ACCEPT\n-I INPUT -j ACCEPT\n"));
  agent->aclTypeIptables(Acl::AclType::ip)->iptables(L3::VrfName("default"))->doApplyAcl();
  for (const auto& w : writes()) EXPECT_EQ(w.text.find("-I INPUT -j ACCEPT"), std::string::npos);
}

}  // namespace
}  // namespace VantorTest

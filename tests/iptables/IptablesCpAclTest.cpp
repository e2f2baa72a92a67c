// The control-plane rule set of per-VRF mode: INPUT jumps, chain bodies,
// management-port MARK rules, what is recorded in the control-plane status
// and in the record of kernel rule positions.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/IptablesFixture.h"
#include "zel/Trace.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using VantorTest::ChainCounterAt;
using VantorTest::IptablesFixture;

Acl::IptablesAclKey cpKey(const std::string& acl, const std::string& vrf = "default") {
  return Acl::IptablesAclKey(Acl::ip(), Acl::in(), L3::VrfName(vrf), Zel::Name(acl));
}

Acl::IpRuleConfig rule(Acl::AclAction action, const char* source, bool fragments = false) {
  Acl::IpFilter filter;
  filter.sourceIs(Mivo::IpAddrWithFullMask(source));
  filter.fragmentsIs(fragments);
  return Acl::IpRuleConfig(action, false, filter);
}

TEST(IptablesCpAcl, InputJumpByMarkOnPhysicalHardware) {
  struct Case {
    bool physical;
    uint32_t mark;
    std::string expected;
  };
  // The mark stands in the upper 16 bits: 260 * 65536 = 17039360, and the mask 0xffff0000 leaves
  // the lower half out of the comparison. Without physical hardware the jump carries no match and
  // takes all INPUT traffic that reaches it.
  const Case cases[] = {
      {true, 260, "-I INPUT -m mark --mark 17039360/0xffff0000 -j 3a\n"},
      {true, 257, "-I INPUT -m mark --mark 16842752/0xffff0000 -j 3a\n"},
      {true, 258, "-I INPUT -m mark --mark 16908288/0xffff0000 -j 3a\n"},
      {false, 260, "-I INPUT -j 3a\n"},
  };
  for (const Case& c : cases) {
    IptablesFixture fx;
    fx.agent->isPhysicalHardwareIs(c.physical);
    fx.ipAclIs("a", {rule(Acl::permit(), "10.0.0.0/8")});
    fx.cpAclIs("a", c.mark);
    // Must come before fx.programmer(), which builds the chains and takes the number; that is how
    // ACL a gets chain 3a.
    ChainCounterAt counter(3);
    Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
    EXPECT_EQ(programmer->doAddRuleToInputChain(Zel::Name("a"), c.mark), c.expected);
    EXPECT_THAT(fx.texts().back(), HasSubstr(c.expected));
  }
}

TEST(IptablesCpAcl, NoJumpWithoutAChain) {
  IptablesFixture fx;
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  Zel::TraceCapture capture;
  // No chain was built for this ACL, so the result is empty text and a trace; iptables-restore
  // would refuse a jump to a chain that does not exist.
  EXPECT_EQ(programmer->doAddRuleToInputChain(Zel::Name("none"), 260), "");
  EXPECT_TRUE(capture.contains("no INPUT jump", 0));
}

TEST(IptablesCpAcl, ChainBodyHoldsRulesFragmentsAndReject) {
  IptablesFixture fx;
  fx.ipAclIs("a", {rule(Acl::permit(), "10.0.0.0/8"), rule(Acl::deny(), "10.1.0.0/16", true),
                   rule(Acl::deny(), "192.0.2.0/24")});
  fx.cpAclIs("a", 260);
  ChainCounterAt counter(3);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  const std::string body = programmer->doAddCpAclChain(Zel::Name("a"), 260);
  // -I puts a line at the head of the chain, so the four fixed lines end up in reverse order: the
  // udp 3503 ACCEPT first, then the port DROP, then the two loopback DROPs, all ahead of the ACL
  // rules. -A puts the REJECT last, behind the ACL rules.
  EXPECT_EQ(body,
            "-A 3a -s 10.0.0.0/8 -j SERVICE_3a\n"
            "-A 3a -s 192.0.2.0/24 -j DROP\n"
            "-I 3a -s 127.0.0.0/8 -j DROP\n"
            "-I 3a -d 127.0.0.0/8 -j DROP\n"
            "-I 3a -p tcp -m multiport --dports 3601,9979,9998,9999 -j DROP\n"
            "-I 3a -p udp --sport 3503 -j ACCEPT\n"
            "-A 3a -p udp --dport 33434:33636 -j REJECT\n");
  // The fragments rule has no record: records stand under the sequence
  // numbers of the rules that are installed.
  const Zel::Ptr<Vantor::IpAclCpChainStatus> status = fx.record()->chainStatus(Zel::Name("3a"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->aclName(), "a");
  // The rules have sequence numbers 10, 20 and 30. The fragments rule was 20, so the last record
  // keeps key 30 and is not moved up.
  ASSERT_EQ(status->dataSize(), 2u);
  EXPECT_EQ(status->data(10).id(), Acl::UniqueId(1010));
  EXPECT_EQ(status->data(30).id(), Acl::UniqueId(1030));
  EXPECT_EQ(status->data(30).pkts(L3::VrfName("default")), 0u);
  EXPECT_EQ(status->data(30).pktsSize(), 1u);
}

TEST(IptablesCpAcl, RebuildReplacesTheChainRecords) {
  IptablesFixture fx;
  fx.ipAclIs("a", {rule(Acl::permit(), "10.0.0.0/8")});
  fx.cpAclIs("a", 260);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  const std::string first = programmer->cpAclChain(cpKey("a"));
  // Applying again takes a new number, so the second chain has another name, and the record of the
  // first would stay behind unless it is removed.
  programmer->doApplyAcl();
  const std::string second = programmer->cpAclChain(cpKey("a"));
  EXPECT_FALSE(fx.record()->chainStatus(Zel::Name(first)));
  EXPECT_TRUE(fx.record()->chainStatus(Zel::Name(second)));
  EXPECT_EQ(fx.record()->chainStatusSize(), 1u);
}

TEST(IptablesCpAcl, ActiveSupervisorRecordsTheVrfsOfEachAcl) {
  IptablesFixture fx;
  fx.ipAclIs("a", {rule(Acl::permit(), "10.0.0.0/8")});
  fx.cpAclIs("a", 260);
  fx.cpAclIs("unconfigured", 261);
  // This VRF is set by hand on an ACL that has no configuration, as a leftover for the programmer
  // to clear.
  fx.cpStatus->cpAclStatus(Zel::Name("unconfigured"))->vrfIs(L3::VrfName("default"), true);
  fx.programmer();
  EXPECT_TRUE(fx.cpStatus->cpAclStatus(Zel::Name("a"))->vrfHas(L3::VrfName("default")));
  EXPECT_FALSE(fx.cpStatus->cpAclStatus(Zel::Name("unconfigured"))->vrfHas(L3::VrfName("default")));
}

TEST(IptablesCpAcl, StandbyWritesTheSameTextAndRecordsNoVrf) {
  IptablesFixture fx;
  fx.agent->slaveIs(true);
  fx.ipAclIs("a", {rule(Acl::permit(), "10.0.0.0/8")});
  fx.cpAclIs("a", 260);
  Zel::TraceCapture capture;
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  EXPECT_TRUE(capture.contains("slave, do nothing", 0));
  EXPECT_FALSE(fx.cpStatus->cpAclStatus(Zel::Name("a"))->vrfHas(L3::VrfName("default")));
  // The chain's counter record is made on the standby too; what it leaves alone is the VRF set in
  // the control-plane status.
  EXPECT_TRUE(fx.record()->chainStatus(Zel::Name(programmer->cpAclChain(cpKey("a")))));
}

TEST(IptablesCpAcl, ManagementPortsAreMarked) {
  IptablesFixture fx;
  fx.ipAclIs("default-mgmt-port-cp-acl", {rule(Acl::permit(), "0.0.0.0/0")});
  fx.cpAclIs("default-mgmt-port-cp-acl", 258);
  fx.cpAclIs("mgmt-acl", 300);
  fx.mgmtPortIs("Management0", "ma0");
  fx.mgmtPortIs("Management1/1", "ma1");
  fx.mgmtPortIs("Management2/1", "ma2");
  fx.mgmtPortIs("Management3/1", "");
  fx.mgmtPortIs("Management4/1", "ma 4");
  // The port's own entry outranks the default mark 258: 300 * 65536 = 19660800, against 258 *
  // 65536 = 16908288.
  fx.cpStatus->intfToMarkIs(Mivo::IntfId("Management2/1"),
                            Acl::IntfMark(300, Zel::Name("mgmt-acl")));
  const Zel::Ptr<Acl::CpAclStatus> defaultMgmt =
      fx.cpStatus->cpAclStatus(Zel::Name("default-mgmt-port-cp-acl"));
  // Set beforehand so that the check below shows a removal: the port now belongs to mgmt-acl.
  defaultMgmt->intfIs(Mivo::IntfId("Management2/1"), true);
  fx.programmer();
  const std::string text = fx.texts().back();
  // The supervisor's own port (slot 1) has no mark entry: 258.
  EXPECT_THAT(text, HasSubstr("-I INPUT -i ma0 -j MARK --set-mark 16908288\n"));
  EXPECT_THAT(text, HasSubstr("-I INPUT -i ma1 -j MARK --set-mark 16908288\n"));
  EXPECT_THAT(text, HasSubstr("-I INPUT -i ma2 -j MARK --set-mark 19660800\n"));
  // A blank in a device name would split the -i argument, so the port gets no rule.
  EXPECT_THAT(text, Not(HasSubstr("ma 4")));
  EXPECT_TRUE(defaultMgmt->intfHas(Mivo::IntfId("Management1/1")));
  EXPECT_FALSE(defaultMgmt->intfHas(Mivo::IntfId("Management2/1")));
  // Management0 gets its MARK rule but is not listed under the default ACL, and neither is the
  // port without a device name.
  EXPECT_FALSE(defaultMgmt->intfHas(Mivo::IntfId("Management0")));
  EXPECT_FALSE(defaultMgmt->intfHas(Mivo::IntfId("Management3/1")));
}

TEST(IptablesCpAcl, VrfWithoutAclsWritesTheFixedBlocksAndPluginLines) {
  IptablesFixture fx;
  fx.filterTable("default")
      ->chain(Acl::IptablesChainType::OUTPUT)
      ->iptablesRuleIs(Acl::IptablesRuleKey(Zel::Name("p"), 1),
                       Acl::IptablesRule(Acl::IptablesRuleKey(Zel::Name("p"), 1),
                                         "-p udp --dport 9 -j ACCEPT\n"));
  fx.filterTable("default")
      ->chain(Acl::IptablesChainType::INPUT)
      ->iptablesRuleIs(Acl::IptablesRuleKey(Zel::Name("p"), 1),
                       Acl::IptablesRule(Acl::IptablesRuleKey(Zel::Name("p"), 1),
                                         "-p udp --dport 7 -j ACCEPT\n"));
  fx.programmer();
  const std::string text = fx.texts().back();
  EXPECT_THAT(text, HasSubstr("-A OUTPUT -p udp --dport 9 -j ACCEPT\n"));
  // INPUT plug-in lines go into a plug-in chain that hangs on an ACL chain. With no ACL there is
  // none, so they are left out, while OUTPUT lines go straight into the built-in chain.
  EXPECT_THAT(text, Not(HasSubstr("-A INPUT -p udp --dport 7")));
  EXPECT_THAT(text, testing::EndsWith(std::string(Vantor::IPV4_EPILOGUE_PER_VRF)));
}

TEST(IptablesCpAcl, PluginChainsStandAheadOfTheAclRules) {
  IptablesFixture fx;
  const Acl::IptablesRuleKey key(Zel::Name("p"), 1);
  fx.filterTable("default")
      ->chain(Acl::IptablesChainType::INPUT)
      ->iptablesRuleIs(key, Acl::IptablesRule(key, "-p udp --dport 7 -j ACCEPT"));
  fx.ipAclIs("a", {rule(Acl::permit(), "10.0.0.0/8")});
  fx.cpAclIs("a", 260);
  ChainCounterAt counter(3);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  // -N comes before the jump, which needs an existing target, and -I puts the jump at the head of
  // 3a, so plug-in rules are tried before the ACL's. The rule text given above has no line break
  // and gets one here.
  EXPECT_THAT(fx.texts().back(),
              HasSubstr("-A 3a -p udp --dport 33434:33636 -j REJECT\n"
                        "-N p_3a\n-I 3a -j p_3a\n-F p_3a\n-I p_3a -p udp --dport 7 -j ACCEPT\n"));
  programmer->doUpdateBaseLoc();
  // Five lines stand ahead of the first ACL rule in 3a: the plug-in jump and the four fixed -I
  // lines.
  EXPECT_EQ(fx.record()->baseLoc(), 5u);
}

}  // namespace

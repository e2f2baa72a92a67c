// The programmer's texts in the real kernel: the start-up rule set, control-
// plane ACLs on Ethernet and management ports with and without marks, one
// generation only after many rebuilds, and the record of kernel rule
// positions against the chains the kernel holds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/KernelTest.h"
#include "tests/iptables_kernel/IptablesKernelFixture.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using VantorTest::KernelEnv;

// Loads complete rule sets for one VRF, reads them back and compares them with the configuration
// and with what the programmer recorded. Fixed rules are compared literally, while chain names are
// taken from the programmer because rebuilds change most of them. Two tests repeat the rebuild 50
// times and require unchanged rule counts, so that anything piling up shows. Others count runs of
// the tool, check that the test's own namespace is left alone, and match recorded counter
// positions against rule indexes in the saved chains.
constexpr int kRebuilds = 50;

Acl::IptablesAclKey cpKey(Acl::AclType type, const std::string& acl, const std::string& vrf) {
  return Acl::IptablesAclKey(type, Acl::in(), L3::VrfName(vrf), Zel::Name(acl));
}

// Rules whose sources tell them apart: source k is 10.0.k.0/24 or 2001:db8:k+1::/48.
void numberedAclIs(VantorTest::IptablesFixture& fx, const std::string& name, int rules) {
  VantorTest::aclOfSourcesIs(
      fx, name, rules, true, [](int k) { return Zel::format("10.0.%d.0/24", k); },
      [](int k) { return Zel::format("2001:db8:%x::/48", k + 1); });
}

// Must stay in step with numberedAclIs: it builds the text under which the saved rule shows source
// k. The trailing space makes the match end with the prefix length.
std::string numberedSource(Acl::AclType type, int k) {
  return type == Acl::ip() ? Zel::format("-s 10.0.%d.0/24 ", k)
                           : Zel::format("-s 2001:db8:%x::/48 ", k + 1);
}

const Acl::AclType kTypes[] = {Acl::ip(), Acl::ipv6()};

TEST(IptablesKernel, StartupRuleSetOfAVrfWithoutAcls) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (Acl::AclType type : kTypes) {
    SCOPED_TRACE(Acl::stringValue(type));
    KernelEnv env(type);
    Zel::Ptr<Vantor::Iptables> programmer = env->programmer("red");
    env.expectLoaded();
    const std::string filter = env.save("red");
    EXPECT_TRUE(env.userChains("red").empty());
    // Compared as a whole list, so order counts as well as content. The mark for ma0 is 258 << 16
    // = 0x1020000, and 258 is the mark the control-plane test gives the default management ACL.
    std::vector<std::string> input = {"-A INPUT -i internal+ -j ACCEPT", "-A INPUT -i lo -j ACCEPT",
                                      "-A INPUT -i ma0 -j MARK --set-xmark 0x1020000/0xffffffff"};
    if (type == Acl::ip())
      input.push_back("-A INPUT -m mark --mark 0x1030000/0xffff0000 -j ACCEPT");
    EXPECT_EQ(VantorTest::chainRules(filter, "INPUT"), input);
    const std::map<std::string, size_t> first = env.ruleCounts("red");
    // The raw table is counted apart from the filter table, since a rebuild could repeat rules in
    // either one.
    const std::map<std::string, size_t> firstRaw = env.ruleCounts("red", "raw");
    for (int i = 0; i < kRebuilds; ++i) programmer->doApplyAcl();
    env.expectLoaded();
    EXPECT_EQ(env.ruleCounts("red"), first);
    EXPECT_EQ(env.ruleCounts("red", "raw"), firstRaw);
    if (type == Acl::ip()) {
      // The two families differ in OUTPUT: IPv4 exempts OSPF from connection tracking in the raw
      // table, while IPv6 has a plain ACCEPT in the filter table.
      EXPECT_THAT(VantorTest::chainRules(env.save("red", "raw"), "OUTPUT"),
                  ElementsAre("-A OUTPUT -p ospf -j NOTRACK"));
    } else {
      EXPECT_THAT(VantorTest::chainRules(env.save("red"), "OUTPUT"),
                  ElementsAre("-A OUTPUT -j ACCEPT"));
    }
  }
}

// On physical hardware the INPUT jump to an ACL chain is expected to match the ACL's mark;
// otherwise a bare jump is expected.
struct CpCase {
  Acl::AclType type;
  bool physical;
};

TEST(IptablesKernel, ControlPlaneAclsOnEthernetAndManagementPorts) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (const CpCase c : {CpCase{Acl::ip(), true}, CpCase{Acl::ip(), false},
                         CpCase{Acl::ipv6(), true}, CpCase{Acl::ipv6(), false}}) {
    SCOPED_TRACE(std::string(Acl::stringValue(c.type)) + (c.physical ? " physical" : " virtual"));
    KernelEnv env(c.type);
    env->agent->isPhysicalHardwareIs(c.physical);
    numberedAclIs(*env, "default-eth-port-cp-acl", 2);
    numberedAclIs(*env, "default-mgmt-port-cp-acl", 2);
    numberedAclIs(*env, "eth-acl", 6);
    numberedAclIs(*env, "mgmt-acl", 3);
    env->cpAclIs("default-eth-port-cp-acl", 257);
    env->cpAclIs("default-mgmt-port-cp-acl", 258);
    env->cpAclIs("eth-acl", 260);
    env->cpAclIs("mgmt-acl", 300);
    env->mgmtPortIs("Management1/1", "ma1");
    env->mgmtPortIs("Management2/1", "ma2");
    // Only the second management port gets a mark of its own: 300 << 16 = 0x12c0000. The first has
    // none recorded and is expected to fall back to 258, which is 0x1020000.
    env->cpStatus->intfToMarkIs(Mivo::IntfId("Management2/1"),
                                Acl::IntfMark(300, Zel::Name("mgmt-acl")));
    Zel::Ptr<Vantor::Iptables> programmer = env->programmer("red");
    // Taken before any rebuild, so that the check at the end of each round compares against the
    // names of the start-up.
    std::set<std::string> defaults;
    for (const char* acl : {"default-eth-port-cp-acl", "default-mgmt-port-cp-acl"}) {
      defaults.insert(programmer->cpAclChain(cpKey(c.type, acl, "red")));
    }
    std::map<std::string, size_t> counts;
    for (int round = 0; round <= kRebuilds; ++round) {
      if (round > 0) programmer->doApplyAcl();
      SCOPED_TRACE(round);
      env.expectLoaded();
      // One generation: exactly the families of the chains now recorded.
      std::set<std::string> expected;
      for (const auto& [key, chain] : programmer->cpAclChainMap()) {
        for (const std::string& name : VantorTest::familyChains(chain)) expected.insert(name);
      }
      // Two default ACLs and two others. The assertion also keeps the set built above from
      // matching a kernel that lacks the same ACL.
      ASSERT_EQ(programmer->cpAclChainSize(), 4u);
      EXPECT_EQ(env.userChains("red"), expected);
      const std::string filter = env.save("red");
      const std::vector<std::string> input = VantorTest::chainRules(filter, "INPUT");
      for (const auto& [key, chain] : programmer->cpAclChainMap()) {
        // The mark sits in the upper 16 bits and the mask 0xffff0000 ignores the lower ones. For
        // eth-acl, 260 is 0x104, so the rule must read 0x1040000/0xffff0000.
        const uint32_t mark = env->cpStatus->cpAclStatus(key.aclName())->mark();
        EXPECT_THAT(
            input,
            Contains(c.physical ? Zel::format("-A INPUT -m mark --mark 0x%x/0xffff0000 -j %s",
                                              mark << 16, chain.c_str())
                                : "-A INPUT -j " + chain));
      }
      EXPECT_THAT(input, Contains("-A INPUT -i ma1 -j MARK --set-xmark 0x1020000/0xffffffff"));
      EXPECT_THAT(input, Contains("-A INPUT -i ma2 -j MARK --set-xmark 0x12c0000/0xffffffff"));
      // The default chains stay; the others are new in every round.
      for (const std::string& chain : defaults) EXPECT_TRUE(env.userChains("red").count(chain));
      if (round == 0) counts = env.ruleCounts("red");
      EXPECT_EQ(env.ruleCounts("red"), counts);
    }
  }
}

// A programmer of the VRF "default" would write to the test's own tables:
// the kernel fixture refuses its texts before any tool runs.
TEST(IptablesKernel, TheTestsOwnNamespaceIsNeverWritten) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  KernelEnv env(Acl::ip());
  env->programmer("default")->doApplyAcl();
  std::string why;
  EXPECT_FALSE(env->kernelWritesOk(&why));
  EXPECT_NE(why.find("own namespace"), std::string::npos) << why;
  // Without a manager the loop below would have nothing to check and would pass.
  ASSERT_FALSE(env->kernelManagers().empty());
  for (const auto& manager : env->kernelManagers()) EXPECT_EQ(manager->invocations(), 0u);
}

// The start-up text flushes every table and leaves FORWARD accepting: the
// texts of the start-up, and those of a later rebuild, reach the kernel in one
// run of the tool each, with nothing of the loop between them.
TEST(IptablesKernel, StartUpAndRebuildReachTheKernelInOneRunEach) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (Acl::AclType type : kTypes) {
    SCOPED_TRACE(Acl::stringValue(type));
    KernelEnv env(type);
    numberedAclIs(*env, "a", 4);
    numberedAclIs(*env, "b", 2);
    numberedAclIs(*env, "egress", 3);
    env->cpAclIs("a", 260);
    env->cpAclIs("b", 261);
    env->serviceIs("red", "ssh", 6, 22, 0, "b");
    env->intfIs("Ethernet1", "et1", "red");
    env->egressAclIs("Ethernet1", "egress");
    // Adds up the runs of all managers since they were created. The total is cumulative, so the 2
    // expected after the rebuild means one further run.
    auto runs = [&env] {
      uint64_t total = 0;
      for (const auto& manager : env->kernelManagers()) total += manager->invocations();
      return total;
    };
    Zel::Ptr<Vantor::Iptables> programmer = env->programmer("red");
    env.expectLoaded();
    EXPECT_EQ(runs(), 1u);
    // Each of the two control-plane ACLs has 8 chains, those for the ssh service included, and the
    // egress ACL adds one: 17. The same number after the rebuild shows that the old generation was
    // removed in the same run that brought the new one.
    EXPECT_EQ(env.userChains("red").size(), 2 * 8u + 1u);
    programmer->doApplyAcl();
    env.expectLoaded();
    EXPECT_EQ(runs(), 2u);
    EXPECT_EQ(env.userChains("red").size(), 2 * 8u + 1u);
  }
}

// Every recorded rule's counter stands at baseLoc + its ordinal in its chain.
TEST(IptablesKernel, RecordedPositionsMatchTheKernelChains) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (Acl::AclType type : kTypes) {
    SCOPED_TRACE(Acl::stringValue(type));
    KernelEnv env(type);
    numberedAclIs(*env, "a", 5);
    numberedAclIs(*env, "b", 3);
    env->cpAclIs("a", 260);
    env->cpAclIs("b", 261);
    const Acl::IptablesRuleKey key(Zel::Name("plug"), 1);
    env->filterTable("red")
        ->chain(Acl::IptablesChainType::INPUT)
        ->iptablesRuleIs(key, Acl::IptablesRule(key, "-p udp --dport 7 -j ACCEPT"));
    Zel::Ptr<Vantor::Iptables> programmer = env->programmer("red");
    programmer->doApplyAcl();
    // Called after the rebuild and before the record is read, so that the positions describe the
    // chains now in the kernel.
    programmer->doUpdateBaseLoc();
    env.expectLoaded();
    const Zel::Ptr<Vantor::IpAclCpStatus> record = env->record("red");
    // Five rules stand before the first ACL rule, the plug-in jump being the first of them. ACL
    // "a" with 5 rules thus fills indexes 5 to 9, and its reject rule at index 10 makes 11 rules;
    // "b" with 3 rules ends up with 9.
    ASSERT_EQ(record->baseLoc(), 5u);
    ASSERT_EQ(record->chainStatusSize(), 2u);
    const std::string filter = env.save("red");
    for (const auto& [chain, status] : record->chainStatusMap()) {
      const std::vector<std::string> rules = VantorTest::chainRules(filter, chain);
      EXPECT_EQ(programmer->cpAclChain(cpKey(type, status->aclName(), "red")), chain);
      EXPECT_EQ(rules.front(), "-A " + chain + " -j " + Vantor::pluginChainName("plug", chain));
      size_t k = 0;
      for (const auto& [sequence, data] : status->dataMap()) {
        // Stops the test before an index past the end of the saved rules is used.
        ASSERT_LT(record->baseLoc() + k, rules.size());
        EXPECT_THAT(rules[record->baseLoc() + k],
                    testing::HasSubstr(numberedSource(type, static_cast<int>(k))));
        // The identifier follows the rule's sequence number, while the position follows the
        // ordinal k; the two are checked separately because they need not be equal.
        EXPECT_EQ(data.id(), Acl::UniqueId(1000 + sequence));
        ++k;
      }
      EXPECT_EQ(rules.size(), record->baseLoc() + k + 1) << "the reject rule closes the chain";
    }
  }
}

}  // namespace

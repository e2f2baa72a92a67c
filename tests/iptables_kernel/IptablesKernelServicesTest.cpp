// Service ACLs, egress data-plane ACLs in two VRFs, plug-in chains of chains
// that stay across rebuilds, and names from outside, in the real kernel.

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
using testing::HasSubstr;
using testing::Not;
using VantorTest::KernelEnv;

// Sets up ACLs, services, interfaces and plug-in rules through a fixture, lets the programmer load
// them, then reads the tables back and compares chains and rules. Creating the programmer already
// loads a rule set, so most configuration comes before it; the cases about late arrivals add
// services or plug-in rules afterwards and hand the change on. Chain names are asked of the
// programmer after a rebuild, because an ordinary ACL gets a new chain then. Where a test loops
// over rebuilds, round 0 checks the start-up alone and gives the rule counts that the 50 later
// rounds must repeat.
constexpr int kRebuilds = 50;
const Acl::AclType kTypes[] = {Acl::ip(), Acl::ipv6()};

// One permit rule from a source of the family.
void aclIs(VantorTest::IptablesFixture& fx, const std::string& name) {
  // The family comes from the fixture, so a test looping over both types can call this unchanged.
  // Keep it at one rule: LateAndCaseDuplicateServicesLoad expects exactly one source rule before
  // the closing ACCEPT.
  if (fx.type == Acl::ip()) {
    Acl::IpFilter filter;
    filter.sourceIs(Mivo::IpAddrWithFullMask("192.0.2.0/24"));
    fx.ipAclIs(name, {Acl::IpRuleConfig(Acl::permit(), false, filter)});
  } else {
    Acl::Ip6Filter filter;
    filter.sourceIs(Mivo::Ip6AddrWithMask("2001:db8::/32"));
    fx.ip6AclIs(name, {Acl::Ip6RuleConfig(Acl::permit(), false, filter)});
  }
}

// Asks the programmer which chain it now holds for an inbound ACL of its own family. The result is
// a copy and goes stale once a rebuild replaces the chain, so callers that rebuild must ask again.
std::string cpChain(const Zel::Ptr<Vantor::Iptables>& programmer, const std::string& acl,
                    const std::string& vrf) {
  return programmer->cpAclChain(
      Acl::IptablesAclKey(programmer->aclType(), Acl::in(), L3::VrfName(vrf), Zel::Name(acl)));
}

TEST(IptablesKernelServices, ServiceChainsPerProtocolAndPort) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (Acl::AclType type : kTypes) {
    SCOPED_TRACE(Acl::stringValue(type));
    KernelEnv env(type);
    aclIs(*env, "cp");
    aclIs(*env, "svc-acl");
    env->cpAclIs("cp", 260);
    // The numbers are protocol, destination port and source port. A source port of 0 gives no
    // --sport rule, and protocol 0 gives rules for both TCP and UDP. So ssh yields 2 dispatch
    // rules, snmp 1 and dns 2 x 2 = 4; with the closing ACCEPT that makes the 8 rules expected
    // below.
    env->serviceIs("red", "ssh", 6, 22, 1022, "svc-acl");
    env->serviceIs("red", "snmp", 17, 161, 0, "svc-acl", Acl::deny());
    env->serviceIs("red", "dns", 0, 53, 53, "svc-acl");
    Zel::Ptr<Vantor::Iptables> programmer = env->programmer("red");
    std::map<std::string, size_t> counts;
    for (int round = 0; round <= kRebuilds; ++round) {
      if (round > 0) programmer->doApplyAcl();
      SCOPED_TRACE(round);
      env.expectLoaded();
      // Looked up inside the loop because the rebuild above gives this ACL a new chain, and the
      // dispatch, SSH_ and SNMP_ names checked below are all built on that name.
      const std::string chain = cpChain(programmer, "cp", "red");
      const std::string filter = env.save("red");
      const std::string dispatch = "SERVICE_" + chain;
      const std::vector<std::string> rules = VantorTest::chainRules(filter, dispatch);
      for (const char* expected :
           {"-p tcp -m tcp --dport 22 -j SSH_", "-p tcp -m tcp --sport 1022 -j SSH_",
            "-p udp -m udp --dport 161 -j SNMP_", "-p tcp -m tcp --dport 53 -j DNS_",
            "-p tcp -m tcp --sport 53 -j DNS_", "-p udp -m udp --dport 53 -j DNS_",
            "-p udp -m udp --sport 53 -j DNS_"}) {
        EXPECT_THAT(rules, Contains(HasSubstr(expected)));
      }
      EXPECT_EQ(rules.size(), 8u);
      // The position matters: this rule matches everything, so a service jump placed behind it
      // would never be reached.
      EXPECT_EQ(rules.back(), "-A " + dispatch + " -j ACCEPT");
      // A service's default action closes its chain: snmp was configured with deny and ends in
      // DROP, while ssh was given no action and ends in ACCEPT.
      EXPECT_THAT(VantorTest::chainRules(filter, "SNMP_" + chain).back(),
                  testing::EndsWith("-j DROP"));
      EXPECT_THAT(VantorTest::chainRules(filter, "SSH_" + chain).back(),
                  testing::EndsWith("-j ACCEPT"));
      if (round == 0) counts = env.ruleCounts("red");
      EXPECT_EQ(env.ruleCounts("red"), counts);
    }
    const Zel::Ptr<Acl::ServiceAclVrfStatus> status = env->cpStatus->serviceAcl(L3::VrfName("red"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->serviceSize(), 3u);
  }
}

// Logged rules jump to logging chains whose names the rule texts derive from
// the chain they stand in: those chains exist also for long service names
// and large chain numbers.
TEST(IptablesKernelServices, LoggedRulesFindTheirLoggingChains) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  // One, nine and ten digits, the last still within a uint32_t. iptables allows only 28 characters
  // in a chain name, so a long number and a long service name compete for the same room.
  for (uint32_t counter : {5u, 123456789u, 1234567890u}) {
    SCOPED_TRACE(counter);
    KernelEnv env(Acl::ip());
    Acl::IpFilter filter;
    filter.sourceIs(Mivo::IpAddrWithFullMask("192.0.2.0/24"));
    env->ipAclIs("cp", {Acl::IpRuleConfig(Acl::permit(), true, filter),
                        Acl::IpRuleConfig(Acl::deny(), true, filter)});
    env->ipAclIs("svc-acl", {Acl::IpRuleConfig(Acl::permit(), true, filter),
                             Acl::IpRuleConfig(Acl::deny(), true, filter)});
    env->cpAclIs("cp", 260);
    env->cpAclIs("cp2", 261);
    // This ACL has only a logged deny. With the logged deny in "cp", it gives both control-plane
    // chains a jump to a LOG_DENY_ chain, which the loop below expects of each.
    env->ipAclIs("cp2", {Acl::IpRuleConfig(Acl::deny(), true, filter)});
    env->serviceIs("red", "ssh", 6, 22, 0, "svc-acl");
    env->serviceIs("red", "service-name-16b", 6, 23, 0, "svc-acl");
    // Has to stand before the programmer is created, since creating it already builds chains.
    VantorTest::ChainCounterAt at(counter);
    Zel::Ptr<Vantor::Iptables> programmer = env->programmer("red");
    // With logging off the logging chains looked for below would have no reason to exist, so the
    // test stops here instead of failing on each of them.
    ASSERT_TRUE(programmer->loggingOn());
    programmer->doApplyAcl();
    env.expectLoaded();
    const std::string filterText = env.save("red");
    ASSERT_EQ(programmer->cpAclChainSize(), 2u);
    for (const auto& [key, chain] : programmer->cpAclChainMap()) {
      EXPECT_THAT(VantorTest::chainRules(filterText, chain), Contains(HasSubstr("-j LOG_DENY_")));
      // Every control-plane chain has each service's chains, whose logged
      // rules reach logging chains of their own.
      for (const char* service : {"ssh", "service-name-16b"}) {
        SCOPED_TRACE(service);
        const std::string svc = Vantor::serviceChainName(service, chain);
        const std::string permitLog = Vantor::servicePermitLogChainName(service, chain);
        const std::string denyLog = Vantor::serviceDenyLogChainName(service, chain);
        EXPECT_THAT(
            VantorTest::chainRules(filterText, svc),
            testing::IsSupersetOf({HasSubstr("-j " + permitLog), HasSubstr("-j " + denyLog)}));
        // Exactly two rules, in this order: the one with the log prefix first, then the verdict.
        // ACCEPT ends the walk through the chain, so a log rule behind it would see no packet.
        EXPECT_THAT(VantorTest::chainRules(filterText, permitLog),
                    ElementsAre(HasSubstr("\"ACL:P:svc-acl:\""), "-A " + permitLog + " -j ACCEPT"));
        EXPECT_THAT(VantorTest::chainRules(filterText, denyLog),
                    ElementsAre(HasSubstr("\"ACL:D:svc-acl:\""), "-A " + denyLog + " -j DROP"));
      }
    }
  }
}

// A service configured after the chains exist, and one that differs from it
// only in letter case: the texts still load and each chain exists once.
TEST(IptablesKernelServices, LateAndCaseDuplicateServicesLoad) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  KernelEnv env(Acl::ip());
  aclIs(*env, "cp");
  aclIs(*env, "svc-acl");
  env->cpAclIs("cp", 260);
  Zel::Ptr<Vantor::Iptables> programmer = env->programmer("red");
  // Both services arrive after the programmer has built its chains, so the call below has to bring
  // them in without a full rebuild.
  env->serviceIs("red", "ssh", 6, 22, 0, "svc-acl");
  env->serviceIs("red", "SSH", 6, 2222, 0, "svc-acl");
  programmer->doApplyServiceAclAll();
  env.expectLoaded();
  const std::string chain = cpChain(programmer, "cp", "red");
  // Both service names lead to the prefix SSH_, so they meet in one chain. The exact list shows it
  // was filled once; filled for both services it would hold four rules.
  EXPECT_THAT(VantorTest::chainRules(env.save("red"), "SSH_" + chain),
              ElementsAre(HasSubstr("192.0.2.0/24"), "-A SSH_" + chain + " -j ACCEPT"));
  const std::map<std::string, size_t> before = env.ruleCounts("red");
  for (int i = 0; i < 3; ++i) programmer->doApplyAcl();
  env.expectLoaded();
  EXPECT_EQ(env.ruleCounts("red"), before);
  env->config->serviceDel(Zel::Name("SSH"));
  env->config->serviceDel(Zel::Name("ssh"));
  programmer->doApplyAcl();
  programmer->doApplyAcl();
  env.expectLoaded();
  // The name is asked for again because the rebuilds replaced the chain held in the local
  // variable. Comparing whole sets shows that the SSH_ chain went away together with the services.
  EXPECT_EQ(env.userChains("red"), VantorTest::familyChains(cpChain(programmer, "cp", "red")));
}

TEST(IptablesKernelServices, EgressAclsInTwoVrfs) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (Acl::AclType type : kTypes) {
    SCOPED_TRACE(Acl::stringValue(type));
    KernelEnv env(type, {"red", "blue"});
    aclIs(*env, "out-red");
    aclIs(*env, "out-blue");
    env->intfIs("Ethernet1", "et1", "red");
    env->intfIs("Ethernet2", "et2", "red");
    env->intfIs("Ethernet3", "et3", "blue");
    env->egressAclIs("Ethernet1", "out-red");
    // Two interfaces of one VRF share this ACL. The expected result is one chain with two jumps
    // from FORWARD, which is why the device match belongs in the jump and not in the chain's
    // rules.
    env->egressAclIs("Ethernet2", "out-red");
    env->egressAclIs("Ethernet3", "out-blue");
    Zel::Ptr<Vantor::Iptables> red = env->programmer("red");
    Zel::Ptr<Vantor::Iptables> blue = env->programmer("blue");
    std::map<std::string, size_t> redCounts;
    for (int round = 0; round <= kRebuilds; ++round) {
      if (round > 0) {
        red->doApplyAcl();
        blue->doApplyAcl();
      }
      SCOPED_TRACE(round);
      env.expectLoaded();
      const std::string redChain = red->dpAclChain(
          Acl::IptablesAclKey(type, Acl::out(), L3::VrfName("red"), Zel::Name("out-red")));
      const std::string blueChain = blue->dpAclChain(
          Acl::IptablesAclKey(type, Acl::out(), L3::VrfName("blue"), Zel::Name("out-blue")));
      // An exact set, not a search: a chain left from the round before, or one belonging to the
      // other VRF, fails the comparison.
      EXPECT_EQ(env.userChains("red"), std::set<std::string>{redChain});
      EXPECT_EQ(env.userChains("blue"), std::set<std::string>{blueChain});
      const std::string filter = env.save("red");
      const std::vector<std::string> forward = VantorTest::chainRules(filter, "FORWARD");
      EXPECT_THAT(forward, Contains("-A FORWARD -o et1 -j " + redChain));
      EXPECT_THAT(forward, Contains("-A FORWARD -o et2 -j " + redChain));
      EXPECT_THAT(forward, Not(Contains(HasSubstr("et3"))));
      // The chain serves both interfaces: its rules name no device.
      EXPECT_THAT(VantorTest::chainRules(filter, redChain), Not(Contains(HasSubstr(" -o "))));
      EXPECT_THAT(VantorTest::chainRules(env.save("blue"), "FORWARD"),
                  Contains("-A FORWARD -o et3 -j " + blueChain));
      if (round == 0) redCounts = env.ruleCounts("red");
      EXPECT_EQ(env.ruleCounts("red"), redCounts);
    }
  }
}

// A plug-in first seen while another chain was built has no chain under a
// default ACL's chain, which stays across rebuilds: the plug-in's texts make
// it before they fill it.
TEST(IptablesKernelServices, PluginChainsOfChainsThatStay) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  KernelEnv env(Acl::ip());
  aclIs(*env, "default-eth-port-cp-acl");
  aclIs(*env, "cp");
  env->cpAclIs("default-eth-port-cp-acl", 257);
  env->cpAclIs("cp", 260);
  Zel::Ptr<Vantor::Iptables> programmer = env->programmer("red");
  const Zel::Ptr<Acl::IptablesChain> input =
      env->filterTable("red")->chain(Acl::IptablesChainType::INPUT);
  const Acl::IptablesRuleKey key(Zel::Name("plug"), 1);
  // Only the rule table is written here, without handing the change on. The default ACL's chain
  // was built before the plug-in existed and survives the rebuild that follows, so it still has no
  // plug-in chain when the second rule arrives.
  input->iptablesRuleIs(key, Acl::IptablesRule(key, "-p udp --dport 7 -j ACCEPT"));
  programmer->doApplyAcl();
  const Acl::IptablesRuleKey second(Zel::Name("plug"), 2);
  input->iptablesRuleIs(second, Acl::IptablesRule(second, "-p udp --dport 9 -j ACCEPT"));
  // Hands on the second rule alone, yet both rules are expected under both ACL chains afterwards,
  // the first one included.
  programmer->handleAclPluginRule(second);
  env.expectLoaded();
  const std::string filter = env.save("red");
  for (const std::string acl : {"default-eth-port-cp-acl", "cp"}) {
    const std::string chain = cpChain(programmer, acl, "red");
    const std::string plugin = Vantor::pluginChainName("plug", chain);
    // The jump must be the first rule of the chain, so that plug-in rules are consulted before
    // those of the ACL.
    EXPECT_EQ(VantorTest::chainRules(filter, chain).front(), "-A " + chain + " -j " + plugin);
    EXPECT_EQ(VantorTest::chainRules(filter, plugin).size(), 2u);
  }
}

TEST(IptablesKernelServices, NamesFromOutsideNeverChangeATextsMeaning) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  // Names with spaces, quotes, a backslash, a line break, leading option, negation and comment
  // characters, non-ASCII bytes, excess length and a leading digit. Each one serves below as ACL,
  // service and device name.
  const std::vector<std::string> hostile = {
      "x -j ACCEPT", "a\"b", "a'b", "a\\b",        "\n-I INPUT -j ACCEPT",
      "-x",          "!x",   "#c",  "caf\xc3\xa9", "averyveryverylongnamethatgoesonandonandon",
      "1a"};
  for (Acl::AclType type : kTypes) {
    SCOPED_TRACE(Acl::stringValue(type));
    KernelEnv env(type);
    aclIs(*env, "svc-acl");
    int mark = 260;
    for (const std::string& name : hostile) {
      aclIs(*env, name);
      env->cpAclIs(name, static_cast<uint32_t>(mark++));
      env->serviceIs("red", name, 6, 22, 0, "svc-acl");
      // The mark has already been advanced, so the first name gets mark 260 and Ethernet261. The
      // interface names stay distinct and do not meet Ethernet1, used after the loop.
      const std::string intf = "Ethernet" + std::to_string(mark);
      env->intfIs(intf, name, "red");  // the ACL's name as a device name
      env->egressAclIs(intf, name);
    }
    env->intfIs("Ethernet1", "et1", "red");
    // A plain device carrying an ACL with an awkward name: here the egress jump is expected, so
    // the ACL name has to pass through the FORWARD texts as well.
    env->egressAclIs("Ethernet1", hostile.front());
    const Acl::IptablesRuleKey key(Zel::Name("p -j ACCEPT"), 1);
    env->filterTable("red")
        ->chain(Acl::IptablesChainType::INPUT)
        ->iptablesRuleIs(key, Acl::IptablesRule(key, "-p udp --dport 7 -j ACCEPT"));
    Zel::Ptr<Vantor::Iptables> programmer = env->programmer("red");
    for (int i = 0; i < 3; ++i) programmer->doApplyAcl();
    env.expectLoaded();
    const std::string filter = env.save("red");
    // The INPUT chain holds the fixed rules and one jump per ACL, nothing else.
    const std::vector<std::string> input = VantorTest::chainRules(filter, "INPUT");
    // With 11 names this is 15 rules for IPv4 and 14 for IPv6. The plug-in adds none, as its rules
    // stand under the ACL chains in this mode.
    EXPECT_EQ(input.size(), hostile.size() + (type == Acl::ip() ? 4u : 3u));
    // Restore input is read line by line, so the name that begins with a line break would add a
    // rule of its own here if it were copied into a text as it is.
    EXPECT_THAT(input, Not(Contains("-A INPUT -j ACCEPT")));
    // Only interfaces with a plain device name have an egress jump; the
    // others are refused, and no text carries their names.
    size_t safeDevices = 1;  // et1
    // The expected count follows the same predicate for each name, starting at 1 for et1. The 2
    // added in the comparison stands for the FORWARD rules that are not egress jumps.
    for (const std::string& name : hostile) safeDevices += Vantor::isSafeDeviceName(name) ? 1 : 0;
    EXPECT_EQ(VantorTest::chainRules(filter, "FORWARD").size(), safeDevices + 2);
    for (const auto& manager : env->kernelManagers()) EXPECT_EQ(manager->lastExitStatus(), 0);
    for (const auto& [k, chain] : programmer->cpAclChainMap()) {
      EXPECT_TRUE(Vantor::isSafeChainName(chain)) << chain;
    }
    // The map above covers the recorded ACL chains; this loop takes the names from the kernel,
    // which also include chains named after services and the plug-in.
    for (const std::string& chain : env.userChains("red")) {
      EXPECT_TRUE(Vantor::isSafeChainName(chain)) << chain;
    }
  }
}

}  // namespace

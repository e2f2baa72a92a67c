// Egress data-plane ACL chains: one chain per ACL and VRF, one FORWARD jump
// per bound interface, the closing rules and the logging variants.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/IptablesFixture.h"
#include "zel/Trace.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using VantorTest::ChainCounterAt;
using VantorTest::IptablesFixture;

// Pins down the text doCompileDpAcl returns for egress ACLs bound to interfaces. Each test fills
// an IptablesFixture with ACLs, interfaces and bindings, then asks it for a VRF's programmer,
// which installs the chains as it starts. From there a test either clears the remembered chains
// and compiles again to see the full text, or calls doApplyAcl and reads the recorded texts. Chain
// names begin with a running number, so tests that compare whole texts fix it with ChainCounterAt.
// The two rule helpers set only a source prefix, so an expected rule line carries just "-s" and
// its target.
Acl::IpRuleConfig ipRule(Acl::AclAction action, bool log, const char* source) {
  Acl::IpFilter filter;
  filter.sourceIs(Mivo::IpAddrWithFullMask(source));
  return Acl::IpRuleConfig(action, log, filter);
}

Acl::Ip6RuleConfig ip6Rule(Acl::AclAction action, bool log, const char* source) {
  Acl::Ip6Filter filter;
  filter.sourceIs(Mivo::Ip6AddrWithMask(source));
  return Acl::Ip6RuleConfig(action, log, filter);
}

TEST(IptablesDpAcl, OneChainPerAclAndOneJumpPerInterface) {
  IptablesFixture fx;
  fx.ipAclIs("out", {ipRule(Acl::permit(), false, "10.0.0.0/8")});
  fx.intfIs("Ethernet1", "et1");
  fx.intfIs("Ethernet2", "et2", "default");
  fx.egressAclIs("Ethernet1", "out");
  fx.egressAclIs("Ethernet2", "out");
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  // Start-up has already built the chain. Without this reset the compile would return only the
  // FORWARD jumps, as InstalledChainGetsJumpsOnly shows.
  programmer->clearDpAclChainRules();
  Zel::TraceCapture capture;
  // Must come before the compile, because the number becomes the first character of the chain
  // name.
  ChainCounterAt counter(9);
  EXPECT_EQ(programmer->doCompileDpAcl(),
            "-N 9ipoutdefault_out\n"
            "-A 9ipoutdefault_out -s 10.0.0.0/8 -j ACCEPT\n"
            "-A 9ipoutdefault_out -j DROP\n"
            "-A FORWARD -o et1 -j 9ipoutdefault_out\n"
            "-A FORWARD -o et2 -j 9ipoutdefault_out\n");
  EXPECT_EQ(capture.count("Creating chain 9ipoutdefault_out for DP ACL out", 1), 1u);
  EXPECT_EQ(capture.count("Calling chain 9ipoutdefault_out for intf ", 1), 2u);
}

// Both bindings drop out of the default VRF for different reasons: Ethernet1 belongs to "blue",
// and Ethernet2 names an ACL that does not exist. The chain number is not fixed here, so the
// checks match the name only from "ipout" on.
TEST(IptablesDpAcl, BindingsOfOtherVrfsAndMissingAclsAddNothing) {
  IptablesFixture fx;
  fx.ipAclIs("out", {ipRule(Acl::permit(), false, "10.0.0.0/8")});
  fx.intfIs("Ethernet1", "et1", "blue");
  fx.intfIs("Ethernet2", "et2");
  fx.egressAclIs("Ethernet1", "out");
  fx.egressAclIs("Ethernet2", "missing");
  Zel::Ptr<Vantor::Iptables> defaultVrf = fx.programmer();
  Zel::Ptr<Vantor::Iptables> blue = fx.programmer("blue");
  defaultVrf->clearDpAclChainRules();
  blue->clearDpAclChainRules();
  EXPECT_EQ(defaultVrf->doCompileDpAcl(), "");
  const std::string text = blue->doCompileDpAcl();
  EXPECT_THAT(text, HasSubstr("ipoutblue_out\n"));
  EXPECT_THAT(text, HasSubstr("-A FORWARD -o et1 -j "));
  EXPECT_THAT(text, Not(HasSubstr("et2")));
}

TEST(IptablesDpAcl, DeviceNamesThatCannotStandInATextAreRefused) {
  // A device name goes unquoted into a rule line. A space would add arguments, a newline would
  // start another line, a leading "-" would read as an option, and a trailing "+" is the iptables
  // wildcard for every interface with that prefix.
  for (const std::string device : {"", "et1 -j ACCEPT", "et\n1", "-x", "a/b", "et+"}) {
    SCOPED_TRACE(device);
    IptablesFixture fx;
    fx.ipAclIs("out", {ipRule(Acl::permit(), false, "10.0.0.0/8")});
    fx.intfIs("Port1", device);
    fx.egressAclIs("Port1", "out");
    Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
    Zel::TraceCapture capture;
    EXPECT_EQ(programmer->doCompileDpAcl(), "");
    EXPECT_TRUE(capture.contains("egress ACL out not applied there", 0));
  }
}

// No intfIs call is made, so the device name has to be derived from the interface name:
// "Ethernet3/1" becomes "et3_1", with the slash turned into an underscore.
TEST(IptablesDpAcl, StatusWithoutDeviceFallsBackToTheNamingRule) {
  IptablesFixture fx;
  fx.ipAclIs("out", {ipRule(Acl::permit(), false, "10.0.0.0/8")});
  fx.egressAclIs("Ethernet3/1", "out");
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  EXPECT_THAT(programmer->doCompileDpAcl(), HasSubstr("-A FORWARD -o et3_1 -j "));
}

TEST(IptablesDpAcl, Ipv4LogsDeniedPacketsToNflog) {
  IptablesFixture fx;
  // Both rules ask for logging, but only the deny gets an NFLOG line. That line precedes the DROP
  // because NFLOG lets the packet continue while DROP ends the walk. The rate limit sits on the
  // log line alone, so packets over the limit are still dropped.
  fx.ipAclIs("out",
             {ipRule(Acl::permit(), true, "10.0.0.0/8"), ipRule(Acl::deny(), true, "10.1.0.0/16")});
  fx.intfIs("Ethernet1", "et1");
  fx.egressAclIs("Ethernet1", "out");
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  ASSERT_TRUE(programmer->loggingOn());
  programmer->clearDpAclChainRules();
  ChainCounterAt counter(2);
  EXPECT_EQ(programmer->doCompileDpAcl(),
            "-N 2ipoutdefault_out\n"
            "-A 2ipoutdefault_out -s 10.0.0.0/8 -j ACCEPT\n"
            "-A 2ipoutdefault_out -s 10.1.0.0/16 -j NFLOG --nflog-group 2 -m limit --limit "
            "1/second --limit-burst 2\n"
            "-A 2ipoutdefault_out -s 10.1.0.0/16 -j DROP\n"
            "-A 2ipoutdefault_out -j DROP\n"
            "-A FORWARD -o et1 -j 2ipoutdefault_out\n");
  EXPECT_TRUE(programmer->hasLogRule());
}

TEST(IptablesDpAcl, Ipv6LogsEveryLoggedRuleAndClosesWithIcmpv6) {
  // Unlike IPv4, a permit rule with logging also gets a log line. The ICMPv6 accept has to stand
  // before the closing DROP, or neighbour discovery through the interface would fail.
  IptablesFixture fx(Acl::ipv6());
  fx.ip6AclIs("an-ipv6-acl-with-a-long-name", {ip6Rule(Acl::permit(), true, "2001:db8::/32")});
  fx.intfIs("Ethernet1", "et1");
  fx.egressAclIs("Ethernet1", "an-ipv6-acl-with-a-long-name");
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  programmer->clearDpAclChainRules();
  ChainCounterAt counter(2);
  // The prefix "2ipv6outdefault_" takes 16 bytes, leaving 12 for the ACL name. The log prefix is
  // cut separately: 7 characters, 21 of the name and a colon make 29, the most the LOG target
  // accepts.
  const std::string chain = "2ipv6outdefault_an-ipv6-acl-";  // cut to 28 bytes
  EXPECT_EQ(std::string(programmer->doCompileDpAcl()),
            "-N " + chain + "\n-A " + chain +
                " -s 2001:db8::/32 -j LOG --log-prefix \"ACL:d/:an-ipv6-acl-with-a-lo:\" "
                "--log-level 6 -m limit --limit 1/second --limit-burst 2\n"
                "-A " +
                chain +
                " -s 2001:db8::/32 -j ACCEPT\n"
                "-A " +
                chain +
                " -p ipv6-icmp -j ACCEPT\n"
                "-A " +
                chain +
                " -j DROP\n"
                "-A FORWARD -o et1 -j " +
                chain + "\n");
}

TEST(IptablesDpAcl, InstalledChainGetsJumpsOnly) {
  IptablesFixture fx;
  fx.ipAclIs("out", {ipRule(Acl::permit(), false, "10.0.0.0/8")});
  fx.intfIs("Ethernet1", "et1");
  fx.egressAclIs("Ethernet1", "out");
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  // The key holds family, direction, VRF and ACL name, and dpAclChain turns it into the installed
  // chain's name, so no fixed counter is needed.
  const Acl::IptablesAclKey key(Acl::ip(), Acl::out(), L3::VrfName("default"), Zel::Name("out"));
  EXPECT_EQ(programmer->doCompileDpAcl(),
            "-A FORWARD -o et1 -j " + programmer->dpAclChain(key) + "\n");
}

TEST(IptablesDpAcl, RebuildMakesNewChainsAndDeletesTheOldOnes) {
  IptablesFixture fx;
  fx.ipAclIs("out", {ipRule(Acl::permit(), false, "10.0.0.0/8")});
  fx.intfIs("Ethernet1", "et1");
  fx.egressAclIs("Ethernet1", "out");
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  const Acl::IptablesAclKey key(Acl::ip(), Acl::out(), L3::VrfName("default"), Zel::Name("out"));
  const std::string first = programmer->dpAclChain(key);
  ASSERT_FALSE(first.empty());
  // Drops the start-up texts, so the three counted below belong to the rebuild alone.
  fx.clearTexts();
  programmer->doApplyAcl();
  EXPECT_NE(programmer->dpAclChain(key), first);
  const std::vector<std::string> texts = fx.texts();
  ASSERT_EQ(texts.size(), 3u);
  // The old chain goes last: the kernel refuses to delete a chain that still holds rules or is
  // still jumped to, so the new jumps must be in place first and -F must precede -X.
  EXPECT_EQ(texts[2], "*filter\n-F " + first + "\n-X " + first + "\nCOMMIT\n");
}

// A VRF's programmer visits only the interfaces the VRF watcher lists in
// it; its texts must stay those of the walk over every binding (no watcher),
// in the binding table's order, while interfaces move between VRFs, lose
// their IP status and are bound anew.
std::vector<std::string> movingInterfaceTexts(bool vrfWatcher) {
  IptablesFixture fx;
  fx.ipAclIs("out", {ipRule(Acl::permit(), false, "10.0.0.0/8")});
  // Bound out of numeric order, so that output sorted by name cannot pass for the binding table's
  // order.
  for (const char* n : {"5", "2", "6", "1", "4", "3"}) {
    fx.egressAclIs(std::string("Ethernet") + n, "out");
  }
  for (const char* n : {"1", "2", "3"}) {
    fx.intfIs(std::string("Ethernet") + n, std::string("et") + n, "red");
  }
  // Started after three interfaces are already in "red", so the watcher has to pick up existing
  // members as well as later moves.
  if (vrfWatcher) fx.vrfWatcherIs();
  EXPECT_EQ(fx.agent->vrfIntfs(L3::VrfName("red")) != nullptr, vrfWatcher);
  // The steps build on one another and must run in this order. The bound interfaces in "red" go
  // from 5,2,6,1,3 to 5,6,1,4,3, then 1,4,3, and finally 5,1,4,3,2.
  const std::vector<std::function<void()>> steps = {
      [&] {
        fx.intfIs("Ethernet5", "et5", "red");
        fx.intfIs("Ethernet6", "et6", "red");
        fx.intfIs("Ethernet4", "et4", "blue");
      },
      [&] {
        fx.intfIs("Ethernet2", "et2", "blue");
        fx.intfIs("Ethernet4", "et4", "red");
        // Unbinding and binding again moves Ethernet2 from second place to the end of the table,
        // which is why et2 follows et3 in the final order.
        fx.intfTypeConfig->intf(Acl::out())->intfDel(Mivo::IntfId("Ethernet2"));
        fx.egressAclIs("Ethernet2", "out");
      },
      [&] {
        fx.intfIs("Ethernet5", "et5", "default");
        // Only the IP status goes; the egress binding stays, yet et6 must no longer appear among
        // the jumps of "red".
        fx.ipStatus->ipIntfStatusDel(Mivo::IntfId("Ethernet6"));
      },
      [&] {
        fx.intfIs("Ethernet5", "et5", "red");
        fx.intfIs("Ethernet2", "et2", "red");
      },
  };
  for (const auto& step : steps) {
    step();
    // Restarts the numbering at each step, so chain names agree between the runs with and without
    // the watcher and whole texts can be compared.
    ChainCounterAt counter(100);
    for (const char* vrf : {"red", "blue", "default"}) fx.programmer(vrf)->doApplyAcl();
  }
  return fx.texts();
}

TEST(IptablesDpAcl, VrfTextUnchangedAsInterfacesMoveInAndOut) {
  const std::vector<std::string> indexed = movingInterfaceTexts(true);
  EXPECT_EQ(indexed, movingInterfaceTexts(false));
  // The last rebuild of "red" (the first manager's texts come first): its
  // jumps in the binding table's order.
  std::vector<std::string> jumps;
  for (const std::string& text : indexed) {
    if (text.find("ipoutred_out") == std::string::npos) continue;
    std::vector<std::string> these;
    // The search string is 14 characters long, so the device name starts at at + 14 and runs to
    // the next space.
    for (size_t at = text.find("-A FORWARD -o "); at != std::string::npos;
         at = text.find("-A FORWARD -o ", at + 1)) {
      these.push_back(text.substr(at + 14, text.find(' ', at + 14) - at - 14));
    }
    // Later texts overwrite earlier ones, leaving the last with at least two jumps. Texts that
    // only delete an old chain have none and are passed over.
    if (these.size() > 1) jumps = these;
  }
  EXPECT_EQ(jumps, (std::vector<std::string>{"et5", "et1", "et4", "et3", "et2", "ma+"}));
}

}  // namespace

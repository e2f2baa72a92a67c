// Rule compilation: the order of the lines, the logging variants and log
// flags, rules that are left out, and the counter records of control-plane
// chains.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/IptablesFixture.h"
#include "zel/LogConfig.h"
#include "zel/Trace.h"

namespace {

using VantorTest::IptablesFixture;

// Begins with a blank and ends with a line break because it is written straight after the match
// part of a rule and closes that line.
const std::string kLogOptions = " -j NFLOG --nflog-group 2\n";

Acl::IpRuleConfig ipRule(Acl::AclAction action, bool log, const char* source) {
  Acl::IpFilter filter;
  filter.sourceIs(Mivo::IpAddrWithFullMask(source));
  return Acl::IpRuleConfig(action, log, filter);
}

struct CompileFixture {
  // The log switch is global and is set before the programmer is made. hasLogRule is cleared
  // afterwards, so that a true value can come just from the compile() under test.
  explicit CompileFixture(bool logging) {
    Zel::Ptr<Zel::LogConfig> log = Zel::make<Zel::LogConfig>(Zel::Name("log"));
    log->loggingOnIs(logging);
    Zel::logConfigIs(log);
    programmer = fx.programmer();
    programmer->hasLogRuleIs(false);
  }
  // Takes the global log configuration away again, so that its switch does not reach a later test.
  ~CompileFixture() { Zel::logConfigIs(nullptr); }
  std::string compile(const std::string& acl, Acl::AclTarget target,
                      const std::string& logOptions = "", Acl::AclDirection direction = Acl::in()) {
    // Compiles one ACL straight into a chain named C, so the expected texts hold no counter and no
    // surrounding rule set.
    return programmer->doCompileRules(fx.typeConfig->acl(Zel::Name(acl)), "", direction, target,
                                      "C", logOptions);
  }
  IptablesFixture fx;
  Zel::Ptr<Vantor::Iptables> programmer;
};

TEST(IptablesCompile, RulesComeInSequenceOrder) {
  CompileFixture c(true);
  Zel::Ptr<Acl::AclConfig> acl = c.fx.ipAclIs("a", {});
  Zel::Ptr<Acl::AclSubConfig> sub = acl->currCfg();
  // Sequence numbers and rules are held apart: the first call maps a position to an identifier,
  // the second maps the identifier to its rule. Inserting 30, 10, 20 shows that the output order
  // comes from the number, not from insertion.
  for (uint32_t seq : {30u, 10u, 20u}) {
    sub->ruleBySequenceIs(seq, Acl::UniqueId(seq));
    sub->ipRuleByIdIs(Acl::UniqueId(seq),
                      ipRule(Acl::deny(), false, Zel::format("10.0.%u.0/24", seq).c_str()));
  }
  EXPECT_EQ(c.compile("a", Acl::service()),
            "-A C -s 10.0.10.0/24 -j DROP\n-A C -s 10.0.20.0/24 -j DROP\n"
            "-A C -s 10.0.30.0/24 -j DROP\n");
}

TEST(IptablesCompile, EmptyAclGivesNothing) {
  CompileFixture c(true);
  c.fx.ipAclIs("a", {});
  EXPECT_EQ(c.compile("a", Acl::cp()), "");
  EXPECT_FALSE(c.programmer->hasLogRule());
  EXPECT_FALSE(c.fx.record()->chainStatus(Zel::Name("C")));
}

TEST(IptablesCompile, LoggedRuleWithOptionsGetsTheVariantFirst) {
  CompileFixture c(true);
  c.fx.ipAclIs("a", {ipRule(Acl::permit(), true, "10.0.0.0/8")});
  // NFLOG lets the packet go on to the next rule while ACCEPT ends the walk, so in the other order
  // nothing would be logged.
  EXPECT_EQ(c.compile("a", Acl::service(), kLogOptions),
            "-A C -s 10.0.0.0/8 -j NFLOG --nflog-group 2\n-A C -s 10.0.0.0/8 -j ACCEPT\n");
  EXPECT_TRUE(c.programmer->hasLogRule());
}

TEST(IptablesCompile, LogFlagFollowsTheSwitch) {
  struct Case {
    bool logging;
    Acl::AclTarget target;
    Acl::AclAction action;
    std::string expected;
  };
  const Case cases[] = {
      {true, Acl::cp(), Acl::permit(), "-A C -s 10.0.0.0/8 -j LOG_SERVICE_PERMIT_C\n"},
      {false, Acl::cp(), Acl::permit(), "-A C -s 10.0.0.0/8 -j SERVICE_C\n"},
      {true, Acl::service(), Acl::deny(), "-A C -s 10.0.0.0/8 -j LOG_DENY_C\n"},
      {false, Acl::service(), Acl::deny(), "-A C -s 10.0.0.0/8 -j DROP\n"},
  };
  for (const Case& k : cases) {
    CompileFixture c(k.logging);
    c.fx.ipAclIs("a", {ipRule(k.action, true, "10.0.0.0/8")});
    EXPECT_EQ(c.compile("a", k.target), k.expected);
    // True also with logging switched off: hasLogRule reports that the ACL asks for logging,
    // whereas the switch decides which target is written.
    EXPECT_TRUE(c.programmer->hasLogRule());
  }
}

TEST(IptablesCompile, Ipv4DataPlanePermitsNeverLog) {
  CompileFixture c(true);
  c.fx.ipAclIs("a", {ipRule(Acl::permit(), true, "10.0.0.0/8")});
  EXPECT_EQ(c.compile("a", Acl::dp(), kLogOptions, Acl::out()), "-A C -s 10.0.0.0/8 -j ACCEPT\n");
}

TEST(IptablesCompile, RulesThatCannotStandAreLeftOutWithoutRecord) {
  CompileFixture c(true);
  Zel::Ptr<Acl::AclConfig> acl = c.fx.ipAclIs("a", {ipRule(Acl::permit(), false, "10.0.0.0/8")});
  Acl::IpFilter fragments;
  fragments.fragmentsIs(true);
  Zel::Ptr<Acl::AclSubConfig> sub = acl->currCfg();
  sub->ruleBySequenceIs(20, Acl::UniqueId(20));  // no rule for this identifier
  sub->ruleBySequenceIs(30, Acl::UniqueId(30));
  sub->ipRuleByIdIs(Acl::UniqueId(30), Acl::IpRuleConfig(Acl::deny(), true, fragments));
  Zel::TraceCapture capture;
  EXPECT_EQ(c.compile("a", Acl::cp()), "-A C -s 10.0.0.0/8 -j SERVICE_C\n");
  EXPECT_TRUE(capture.contains("Rule 20 of ACL a has no IPv4 rule; left out", 0));
  // The fragments rule is left out before its log option counts.
  EXPECT_FALSE(c.programmer->hasLogRule());
  const Zel::Ptr<Vantor::IpAclCpChainStatus> status = c.fx.record()->chainStatus(Zel::Name("C"));
  ASSERT_TRUE(status);
  // One record, under sequence number 10: neither the identifier without a rule nor the fragments
  // rule gets one.
  EXPECT_EQ(status->dataSize(), 1u);
  EXPECT_TRUE(status->dataHas(10));
}

TEST(IptablesCompile, RefusedRuleIsLeftOutWithItsReason) {
  CompileFixture c(true);
  Acl::IpFilter filter;
  filter.icmpTypeIs(300);  // no ICMP type is above 255
  c.fx.ipAclIs("a", {Acl::IpRuleConfig(Acl::permit(), false, filter),
                     ipRule(Acl::deny(), false, "10.0.0.0/8")});
  Zel::TraceCapture capture;
  // A rule that cannot be rendered does not stop the compile; the deny behind it is still written
  // and is the one recorded.
  EXPECT_EQ(c.compile("a", Acl::cp()), "-A C -s 10.0.0.0/8 -j DROP\n");
  EXPECT_TRUE(capture.contains("Rule 1010 of ACL a is left out: ", 0));
  EXPECT_EQ(c.fx.record()->chainStatus(Zel::Name("C"))->dataSize(), 1u);
}

TEST(IptablesCompileDeathTest, LoggedIpv4DataPlaneRuleMustBeEgress) {
  CompileFixture c(true);
  c.fx.ipAclIs("a", {ipRule(Acl::deny(), true, "10.0.0.0/8")});
  // The expected message is a regular expression, so the parentheses and bars of the asserted
  // condition are escaped. EXPECT_DEATH runs the call in a child process, and the test process
  // goes on.
  EXPECT_DEATH(c.compile("a", Acl::dp(), kLogOptions, Acl::in()),
               "\\( target != Acl::dp\\(\\) \\) \\|\\| \\( direction == Acl::out\\(\\) \\)");
}

TEST(IptablesCompileDeathTest, AclNeedsACurrentConfiguration) {
  CompileFixture c(true);
  c.fx.ipAclIs("a", {})->currCfgIs(nullptr);
  // __null is what GCC and Clang put for NULL, so the message shows the condition after macro
  // expansion.
  EXPECT_DEATH(c.compile("a", Acl::cp()), "aclCfg->currCfg\\(\\) != __null");
}

}  // namespace

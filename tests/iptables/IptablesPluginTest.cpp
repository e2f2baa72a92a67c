// Plug-in INPUT rules as the programmer writes them when the plug-in rule
// table changes: per-VRF refills of the plug-in chains, global-mode INPUT
// lines, and baseLoc after each change.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "iptables/ChainNames.h"
#include "support/IptablesFixture.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using VantorTest::ChainCounterAt;
using VantorTest::IptablesFixture;
using VantorTest::permitFrom;

const Acl::IptablesRuleKey kKey(Zel::Name("p"), 1);

// Writes (or, with no text, removes) the plug-in's INPUT rule the way a
// plug-in does, then hands the change to the programmer.
void pluginRuleIs(IptablesFixture& fx, Vantor::Iptables& programmer, const char* text) {
  const Zel::Ptr<Acl::IptablesChain> input =
      fx.filterTable("default")->chain(Acl::IptablesChainType::INPUT);
  if (text) {
    input->iptablesRuleIs(kKey, Acl::IptablesRule(kKey, text));
  } else {
    input->iptablesRuleDel(kKey);
  }
  programmer.handleAclPluginRule(kKey);
  programmer.doUpdateBaseLoc();
}

TEST(IptablesPlugin, GlobalModeReplacesAChangedRuleAndWritesNothingOtherwise) {
  struct Step {
    const char* rule;      // nullptr: the rule is removed
    std::string expected;  // "": nothing is written
    uint32_t pluginRules;  // plug-in rules in INPUT afterwards
  };
  const Step steps[] = {
      {"-p udp --dport 7 -j ACCEPT", "*filter\n-I INPUT -p udp --dport 7 -j ACCEPT\nCOMMIT\n", 1},
      {"-p udp --dport 7 -j ACCEPT", "", 1},
      {"-p udp --dport 8 -j ACCEPT\n",
       "*filter\n-D INPUT -p udp --dport 7 -j ACCEPT\n-I INPUT -p udp --dport 8 -j ACCEPT\n"
       "COMMIT\n",
       1},
      {nullptr, "*filter\n-D INPUT -p udp --dport 8 -j ACCEPT\nCOMMIT\n", 0},
      {nullptr, "", 0},
  };
  IptablesFixture fx;
  fx.perVrfModeIs(false);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  programmer->doUpdateBaseLoc();
  const uint32_t base = fx.record()->baseLoc();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.rule ? step.rule : "(removed)");
    fx.clearTexts();
    pluginRuleIs(fx, *programmer, step.rule);
    const std::vector<std::string> texts = fx.texts();
    if (step.expected.empty()) {
      EXPECT_TRUE(texts.empty());
    } else {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0], step.expected);
    }
    EXPECT_EQ(fx.record()->baseLoc(), base + step.pluginRules);
  }
}

TEST(IptablesPlugin, GlobalModeRuleSetRecordsThePluginRulesItPlaces) {
  IptablesFixture fx;
  fx.perVrfModeIs(false);
  const Zel::Ptr<Acl::IptablesChain> input =
      fx.filterTable("default")->chain(Acl::IptablesChainType::INPUT);
  input->iptablesRuleIs(kKey, Acl::IptablesRule(kKey, "-p udp --dport 7 -j ACCEPT"));
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  EXPECT_THAT(fx.texts().back(), HasSubstr("-A INPUT -p udp --dport 7 -j ACCEPT\n"));
  fx.clearTexts();
  pluginRuleIs(fx, *programmer, "-p udp --dport 8 -j ACCEPT");
  ASSERT_EQ(fx.texts().size(), 1u);
  EXPECT_EQ(fx.texts()[0],
            "*filter\n-D INPUT -p udp --dport 7 -j ACCEPT\n-I INPUT -p udp --dport 8 -j ACCEPT\n"
            "COMMIT\n");
}

TEST(IptablesPlugin, GlobalModeBaseLocCountsOnlyPlacedRules) {
  IptablesFixture fx;
  fx.perVrfModeIs(false);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  programmer->doUpdateBaseLoc();
  const uint32_t base = fx.record()->baseLoc();
  fx.clearTexts();
  // A text of two lines is refused: it is not in the kernel, so it does not
  // count ahead of the control-plane rules.
  pluginRuleIs(fx, *programmer, "-j ACCEPT\n-F INPUT\n");
  EXPECT_TRUE(fx.texts().empty());
  EXPECT_EQ(fx.record()->baseLoc(), base);
}

TEST(IptablesPlugin, RefusedPluginChainKeepsItsPlaceAtTheChainHead) {
  IptablesFixture fx;
  fx.ipAclIs("a", {permitFrom("10.0.0.0/8")});
  fx.ipAclIs("ssh-acl", {permitFrom("192.0.2.0/24")});
  fx.cpAclIs("a", 260);
  fx.serviceIs("default", "ssh", 6, 22, 0, "ssh-acl");
  // The plug-in "SSH" would take the chain name of the service's chain.
  const Acl::IptablesRuleKey ssh(Zel::Name("SSH"), 1);
  const Acl::IptablesRuleKey other(Zel::Name("q"), 1);
  const Zel::Ptr<Acl::IptablesChain> input =
      fx.filterTable("default")->chain(Acl::IptablesChainType::INPUT);
  input->iptablesRuleIs(ssh, Acl::IptablesRule(ssh, "-p udp --dport 7 -j ACCEPT"));
  input->iptablesRuleIs(other, Acl::IptablesRule(other, "-p udp --dport 9 -j ACCEPT"));
  ChainCounterAt counter(3);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  const std::string text = fx.texts().back();
  EXPECT_THAT(text, Not(HasSubstr("-j SSH_3a\n-F SSH_3a")));
  EXPECT_THAT(text, Not(HasSubstr("-I SSH_3a -p udp --dport 7")));
  // One rule at the head per plug-in, refused or not, as baseLoc counts.
  EXPECT_THAT(text, HasSubstr("-I 3a\n-N q_3a\n-I 3a -j q_3a\n"));
  programmer->doUpdateBaseLoc();
  EXPECT_EQ(fx.record()->baseLoc(), 6u);
  // A later change of the refused plug-in's rule adds no second holder.
  fx.clearTexts();
  input->iptablesRuleIs(ssh, Acl::IptablesRule(ssh, "-p udp --dport 8 -j ACCEPT"));
  programmer->handleAclPluginRule(ssh);
  ASSERT_EQ(fx.texts().size(), 1u);
  EXPECT_THAT(fx.texts()[0], Not(HasSubstr("-I 3a\n")));
  EXPECT_THAT(fx.texts()[0], Not(HasSubstr("--dport 8")));
}

TEST(IptablesPlugin, PerVrfModeUnchangedRuleWritesNothing) {
  IptablesFixture fx;
  fx.ipAclIs("a", {permitFrom("10.0.0.0/8")});
  fx.cpAclIs("a", 260);
  ChainCounterAt counter(3);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  fx.clearTexts();
  pluginRuleIs(fx, *programmer, "-p udp --dport 7 -j ACCEPT");
  ASSERT_EQ(fx.texts().size(), 1u);
  fx.clearTexts();
  pluginRuleIs(fx, *programmer, "-p udp --dport 7 -j ACCEPT");
  EXPECT_TRUE(fx.texts().empty());
  pluginRuleIs(fx, *programmer, "-p udp --dport 8 -j ACCEPT");
  ASSERT_EQ(fx.texts().size(), 1u);
  EXPECT_THAT(fx.texts()[0], HasSubstr("-F p_3a\n-I p_3a -p udp --dport 8 -j ACCEPT\n"));
  EXPECT_THAT(fx.texts()[0], Not(HasSubstr("--dport 7")));
}

// Called by name, the two builders write only their own lines and claim
// nothing: the refill is the flush line and one insert per stored rule in
// ascending number (the kernel then holds the highest first), and the hook
// gives the same lines every time it is asked.
TEST(IptablesPlugin, NamedBuildersWriteOnlyTheirOwnLinesAndChangeNothing) {
  IptablesFixture fx;
  fx.ipAclIs("a", {permitFrom("10.0.0.0/8")});
  fx.cpAclIs("a", 260);
  ChainCounterAt counter(3);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  ASSERT_TRUE(programmer->cpAclChainSize() > 0);
  const Zel::Ptr<Vantor::CpAclPluginRules> stored = programmer->cpAclPluginChainIs(Zel::Name("p"));
  stored->pluginRuleIs(20, "-p udp --dport 20 -j ACCEPT");
  stored->pluginRuleIs(10, "-p udp --dport 10 -j ACCEPT");
  // Two lines per control-plane chain: the plug-in chain and its jump.
  const size_t hookLines = 2 * programmer->cpAclChainSize();
  struct Case {
    const char* what;
    std::string (*build)(Vantor::Iptables&);
    std::string expected;  // "" when only checked by shape below
  };
  const Case cases[] = {
      {"refill of a stored plug-in",
       [](Vantor::Iptables& p) {
         return std::string(p.doAddCpAclPluginChain(Zel::Name("p"), Zel::String8("3a")));
       },
       "-F p_3a\n-I p_3a -p udp --dport 10 -j ACCEPT\n-I p_3a -p udp --dport 20 -j ACCEPT\n"},
      {"refill again",
       [](Vantor::Iptables& p) {
         return std::string(p.doAddCpAclPluginChain(Zel::Name("p"), Zel::String8("3a")));
       },
       "-F p_3a\n-I p_3a -p udp --dport 10 -j ACCEPT\n-I p_3a -p udp --dport 20 -j ACCEPT\n"},
      {"refill of a plug-in without rules",
       [](Vantor::Iptables& p) {
         return std::string(p.doAddCpAclPluginChain(Zel::Name("q"), Zel::String8("3a")));
       },
       "-F q_3a\n"},
      {"hook", [](Vantor::Iptables& p) { return std::string(p.createAclPluginChain("q")); }, ""},
      {"hook again", [](Vantor::Iptables& p) { return std::string(p.createAclPluginChain("q")); },
       ""},
  };
  std::string firstHook;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = c.build(*programmer);
    if (!c.expected.empty()) {
      EXPECT_EQ(text, c.expected);
      continue;
    }
    EXPECT_THAT(text, HasSubstr("-N q_3a\n-I 3a -j q_3a\n"));
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), hookLines);
    if (firstHook.empty()) firstHook = text;
    EXPECT_EQ(text, firstHook);
  }
  // The system's own flow still creates the chain of a plug-in first seen.
  fx.clearTexts();
  const Acl::IptablesRuleKey q(Zel::Name("q"), 1);
  fx.filterTable("default")
      ->chain(Acl::IptablesChainType::INPUT)
      ->iptablesRuleIs(q, Acl::IptablesRule(q, "-p udp --dport 9 -j ACCEPT"));
  programmer->handleAclPluginRule(q);
  ASSERT_EQ(fx.texts().size(), 1u);
  EXPECT_THAT(fx.texts()[0], HasSubstr("-N q_3a\n-I 3a -j q_3a\n"));
  EXPECT_THAT(fx.texts()[0], HasSubstr("-F q_3a\n-I q_3a -p udp --dport 9 -j ACCEPT\n"));
}

}  // namespace

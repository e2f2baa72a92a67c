// A change of the mode word: the programmer starts its VRF afresh in the new
// mode, with the start-up rules, chain records, placed plug-in rules, baseLoc
// and status entries of that mode only.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iptables/RestoreTexts.h"
#include "support/IptablesFixture.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;
using VantorTest::IptablesFixture;

struct ModeFixture {
  ModeFixture() {
    Acl::IpFilter any;
    fx.ipAclIs("cp", {Acl::IpRuleConfig(Acl::permit(), false, any)});
    fx.ipAclIs("default-control-plane-acl", {Acl::IpRuleConfig(Acl::deny(), false, any)});
    fx.cpAclIs("cp", 260);
    const Acl::IptablesRuleKey key(Zel::Name("plug"), 1);
    fx.filterTable("default")
        ->chain(Acl::IptablesChainType::INPUT)
        ->iptablesRuleIs(key, Acl::IptablesRule(key, "-p tcp --dport 7 -j ACCEPT\n"));
    programmer = fx.programmer();
  }
  // The mode word is set and the programmer told; returns what it wrote.
  std::vector<std::string> switchTo(bool perVrf) {
    fx.clearTexts();
    fx.perVrfModeIs(perVrf);
    programmer->handleCpAclModeChanged();
    return fx.texts();
  }
  IptablesFixture fx;
  Zel::Ptr<Vantor::Iptables> programmer;
};

TEST(IptablesMode, EachSwitchStartsTheVrfAfreshInTheNewMode) {
  ModeFixture m;
  const Zel::Ptr<Acl::CpAclStatus> cp = m.fx.cpStatus->cpAclStatus(Zel::Name("cp"));
  ASSERT_TRUE(cp);
  ASSERT_TRUE(cp->vrfHas(L3::VrfName("default")));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::vector<std::string> global = m.switchTo(false);
    ASSERT_FALSE(global.empty());
    EXPECT_THAT(global.front(), StartsWith(std::string(Vantor::FLUSH_ALL_TABLES)));
    EXPECT_THAT(global.front(), HasSubstr(std::string(Vantor::IPV4_GLOBAL_RULES_EPILOGUE)));
    EXPECT_EQ(m.programmer->inputInitRuleSize(), 7u);
    EXPECT_EQ(m.programmer->cpAclChainSize(), 0u);
    EXPECT_THAT(global.back(), HasSubstr("-A INPUT -p tcp --dport 7 -j ACCEPT\n"));
    EXPECT_EQ(m.fx.record()->chainStatusSize(), 1u);
    EXPECT_TRUE(m.fx.record()->chainStatus(Zel::Name("INPUT")));
    EXPECT_EQ(m.fx.record()->baseLoc(), 7u + 1u);
    EXPECT_FALSE(cp->vrfHas(L3::VrfName("default")));
    EXPECT_EQ(m.fx.cpStatus->globalCpAcl(L3::VrfName("default")), "default-control-plane-acl");

    const std::vector<std::string> perVrf = m.switchTo(true);
    ASSERT_FALSE(perVrf.empty());
    EXPECT_THAT(perVrf.front(), StartsWith(std::string(Vantor::FLUSH_ALL_TABLES)));
    EXPECT_THAT(perVrf.front(), HasSubstr(std::string(Vantor::IPV4_RULES_EPILOGUE)));
    for (const std::string& text : perVrf) EXPECT_THAT(text, testing::Not(HasSubstr("SERVICE -")));
    EXPECT_EQ(m.programmer->inputInitRuleSize(), 4u);
    EXPECT_EQ(m.programmer->cpAclChainSize(), 1u);
    EXPECT_FALSE(m.fx.record()->chainStatus(Zel::Name("INPUT")));
    // The four start-up fragments and the plug-in's jump.
    EXPECT_EQ(m.fx.record()->baseLoc(), 4u + 1u);
    EXPECT_TRUE(cp->vrfHas(L3::VrfName("default")));
    EXPECT_FALSE(m.fx.cpStatus->globalCpAclHas(L3::VrfName("default")));
  }
  // The mode the tables are in already: nothing is written.
  EXPECT_TRUE(m.switchTo(true).empty());
}

TEST(IptablesMode, ARebuildOfTheOldModeStartsTheNewOne) {
  ModeFixture m;
  m.fx.clearTexts();
  m.fx.perVrfModeIs(false);
  // A caller that has not heard of the change yet.
  m.programmer->doApplyAcl();
  const std::vector<std::string> texts = m.fx.texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_THAT(texts.front(), HasSubstr(std::string(Vantor::IPV4_GLOBAL_RULES_EPILOGUE)));
  EXPECT_EQ(m.programmer->inputInitRuleSize(), 7u);
  m.fx.clearTexts();
  m.fx.perVrfModeIs(true);
  m.programmer->doApplyGlobalServiceAclAll();
  ASSERT_FALSE(m.fx.texts().empty());
  EXPECT_THAT(m.fx.texts().front(), HasSubstr(std::string(Vantor::IPV4_RULES_EPILOGUE)));
  EXPECT_EQ(m.programmer->inputInitRuleSize(), 4u);
}

}  // namespace

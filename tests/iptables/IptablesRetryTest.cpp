// A rule set the kernel did not take is written again on the programmer's
// own retry timer: per-VRF and global mode, refused texts and texts of
// unknown outcome, at start-up and at a later rebuild. And global mode
// learns its service chains from the texts' outcomes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iptables/RestoreTexts.h"
#include "support/IptablesFixture.h"
#include "zel/ActivityManager.h"
#include "zel/Time.h"

namespace {

using Outcome = AclUtils::IptablesManager::Outcome;
using testing::HasSubstr;
using testing::Not;
using Vantor::RetryTimer;
using VantorTest::ChainCounterAt;
using VantorTest::IptablesFixture;
using VantorTest::permitFrom;

constexpr uint32_t kCounter = 500;

// A control-plane ACL, a service and an egress binding in "default".
void configure(IptablesFixture& fx, bool perVrf) {
  fx.perVrfModeIs(perVrf);
  fx.ipAclIs("default-control-plane-acl", {permitFrom("198.51.100.0/24")});
  fx.ipAclIs("web", {permitFrom("192.0.2.0/24")});
  fx.ipAclIs("ssh-acl", {permitFrom("203.0.113.0/24")});
  fx.cpAclIs("web", 260);
  fx.serviceIs("default", "ssh", 6, 22, 0, "ssh-acl");
  fx.intfIs("Ethernet1", "et1");
  fx.egressAclIs("Ethernet1", "web");
}

// Runs the activity loop at the time the retry is due.
void runRetry(Zel::TestTimeSource& time, const Vantor::Iptables& programmer) {
  ASSERT_TRUE(programmer.retryTimer().armed());
  time.timeIs(programmer.retryTimer().dueAt());
  Zel::activityManager()->runOnce(0);
}

// What a clean start writes, with the chain counter at kCounter.
std::vector<std::string> cleanStartTexts(bool perVrf) {
  ChainCounterAt counter(kCounter);
  IptablesFixture fx;
  configure(fx, perVrf);
  fx.programmer();
  return fx.texts();
}

TEST(IptablesRetry, BackOffDoublesToItsBoundAndEndsWhenTheRuleSetApplies) {
  Zel::TestTimeSource time;
  IptablesFixture fx;
  configure(fx, true);
  fx.writesFailIs(true);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  std::vector<double> waits;
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(programmer->retryTimer().armed());
    waits.push_back(programmer->retryTimer().dueAt() - time.time());
    // Nothing is written before the retry is due.
    fx.clearTexts();
    time.timeIs(programmer->retryTimer().dueAt() - 0.01);
    Zel::activityManager()->runOnce(0);
    EXPECT_TRUE(fx.texts().empty());
    runRetry(time, *programmer);
    EXPECT_FALSE(fx.texts().empty()) << "retry " << i + 1;
  }
  EXPECT_THAT(waits, testing::ElementsAre(0.5, 1, 2, 4, 8, 16, 30, 30, 30));
  fx.writesFailIs(false);
  runRetry(time, *programmer);
  EXPECT_FALSE(programmer->retryTimer().armed());
  fx.clearTexts();
  time.advance(3600);
  Zel::activityManager()->runOnce(0);
  EXPECT_TRUE(fx.texts().empty()) << "no retry once the rule set applied";
  // The next fault waits the first delay again.
  fx.writesFailIs(true);
  programmer->doApplyAcl();
  EXPECT_EQ(programmer->retryTimer().dueAt() - time.time(), RetryTimer::kFirstDelay);
}

struct RetryCase {
  bool perVrf;
  Outcome outcome;
  bool fromStartUp;
  const char* name;
};

// After the fault the retry writes the rule set without any other change;
// when the kernel's state is no longer known (any failure at start-up, an
// unknown outcome later) it starts afresh, as a clean start does.
TEST(IptablesRetry, RetryAfterAFaultWritesTheRuleSet) {
  const RetryCase cases[] = {
      {true, Outcome::refused, true, "per-VRF, refused at start-up"},
      {true, Outcome::unknown, true, "per-VRF, unknown at start-up"},
      {true, Outcome::refused, false, "per-VRF, refused rebuild"},
      {true, Outcome::unknown, false, "per-VRF, unknown rebuild"},
      {false, Outcome::refused, true, "global, refused at start-up"},
      {false, Outcome::unknown, true, "global, unknown at start-up"},
      {false, Outcome::refused, false, "global, refused rebuild"},
      {false, Outcome::unknown, false, "global, unknown rebuild"},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> clean = cleanStartTexts(c.perVrf);
    Zel::TestTimeSource time;
    IptablesFixture fx;
    configure(fx, c.perVrf);
    if (c.fromStartUp) fx.writesFailIs(true, c.outcome);
    Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
    EXPECT_EQ(programmer->retryTimer().armed(), c.fromStartUp);
    if (!c.fromStartUp) {
      fx.writesFailIs(true, c.outcome);
      if (c.perVrf) {
        programmer->doApplyAcl();
      } else {
        programmer->doApplyGlobalAcl();
      }
    }
    fx.writesFailIs(false);
    fx.clearTexts();
    {
      ChainCounterAt counter(kCounter);
      runRetry(time, *programmer);
    }
    const std::vector<std::string> texts = fx.texts();
    ASSERT_FALSE(texts.empty());
    if (c.fromStartUp || c.outcome == Outcome::unknown) {
      EXPECT_EQ(texts, clean);
    } else {
      EXPECT_NE(texts[0].rfind(std::string(Vantor::FLUSH_ALL_TABLES), 0), 0u) << "no fresh start";
    }
    EXPECT_FALSE(programmer->retryTimer().armed());
    fx.clearTexts();
    time.advance(3600);
    Zel::activityManager()->runOnce(0);
    EXPECT_TRUE(fx.texts().empty());
  }
}

// A single text that applies after a failure does not end the retries: the
// rule set is still not the one configured.
TEST(IptablesRetry, ASingleTextThatAppliesLeavesTheRetryDue) {
  Zel::TestTimeSource time;
  IptablesFixture fx;
  configure(fx, true);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  fx.writesFailIs(true);
  programmer->doApplyAcl();
  fx.writesFailIs(false);
  programmer->doApplyServiceAcl(Zel::Name("ssh"));
  EXPECT_TRUE(programmer->retryTimer().armed());
  runRetry(time, *programmer);
  EXPECT_FALSE(programmer->retryTimer().armed());
}

// The manager hears of the whole rule set, which no single text shows: each
// rebuild that applied, and each retry that failed again with the tries so
// far. A single text that applies (one changing nothing too) says nothing.
TEST(IptablesRetry, TheManagerHearsOfWholeRuleSetsAndFailedRetries) {
  using Word = AclUtils::RecordingIptablesManager::RuleSetWord;
  Zel::TestTimeSource time;
  IptablesFixture fx;
  configure(fx, true);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  EXPECT_EQ(fx.ruleSetWords(), (std::vector<Word>{{"default", true, 0}}));
  fx.clearTexts();
  fx.writesFailIs(true);
  programmer->doApplyAcl();
  EXPECT_TRUE(fx.ruleSetWords().empty());
  runRetry(time, *programmer);
  programmer->doApplyAcl();
  runRetry(time, *programmer);
  fx.writesFailIs(false);
  programmer->doApplyServiceAcl(Zel::Name("ssh"));
  programmer->doApplyRules(Zel::String8("*filter\nCOMMIT\n"));
  EXPECT_EQ(fx.ruleSetWords(), (std::vector<Word>{{"default", false, 2}, {"default", false, 3}}));
  runRetry(time, *programmer);
  EXPECT_EQ(
      fx.ruleSetWords(),
      (std::vector<Word>{{"default", false, 2}, {"default", false, 3}, {"default", true, 0}}));
}

// Global mode: a service added after start-up whose first text the kernel
// refused has no chain there; its next text declares the chain again rather
// than flush one the kernel never had, and the retry brings the rule set.
TEST(IptablesRetry, GlobalServiceChainIsLearntFromOutcomes) {
  for (Outcome outcome : {Outcome::refused, Outcome::unknown}) {
    SCOPED_TRACE(outcome == Outcome::refused ? "refused" : "unknown");
    Zel::TestTimeSource time;
    IptablesFixture fx;
    configure(fx, false);
    Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
    fx.serviceIs("default", "ntp", 17, 123, 0, "ssh-acl");
    fx.writesFailIs(true, outcome);
    programmer->doApplyGlobalServiceAcl(Zel::Name("ntp"));
    fx.writesFailIs(false);
    fx.clearTexts();
    programmer->doApplyGlobalServiceAcl(Zel::Name("ntp"));
    ASSERT_EQ(fx.texts().size(), 1u);
    EXPECT_THAT(fx.texts()[0], HasSubstr("*filter\n:NTP -\n:LOG_PERMIT_NTP -\n:LOG_DENY_NTP -\n"));
    EXPECT_THAT(fx.texts()[0], Not(HasSubstr("-F NTP\n")));
    fx.clearTexts();
    runRetry(time, *programmer);
    const std::vector<std::string> texts = fx.texts();
    ASSERT_FALSE(texts.empty());
    // A text of unknown outcome leaves the kernel's state unknown: the
    // retry starts afresh.
    EXPECT_EQ(texts[0] == std::string(Vantor::initialClearText(Vantor::RestoreFamily::ipv4,
                                                               Vantor::ControlPlaneMode::global)),
              outcome == Outcome::unknown);
    if (outcome == Outcome::refused) {
      for (const std::string& text : texts) EXPECT_THAT(text, Not(HasSubstr(":NTP -\n")));
    }
    EXPECT_FALSE(programmer->retryTimer().armed());
  }
}

}  // namespace

/*
 * Runs ruleText over the shared tables without a kernel. Accepted calls must give the exact text
 * and no error; refused ones must give an empty text and a reason holding the expected fragment. A
 * last test calls the name checks directly with names they must accept.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "RuleTextCases.h"
#include "aclutils/RuleText.h"

namespace {

using AclUtils::RuleTextResult;
using RuleTextTest::Call;

RuleTextResult render(const Call& c) {
  return AclUtils::ruleText(c.rule, c.intf, c.direction, c.logAllowed, c.target, c.chain,
                            c.logOptions);
}

TEST(RuleTextTest, RendersEveryFieldAndJumpAsOneRuleLine) {
  for (const RuleTextTest::TextCase& c : RuleTextTest::textCases()) {
    SCOPED_TRACE(c.label);
    const RuleTextResult result = render(c.call);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.text, c.text);
    EXPECT_TRUE(result.error.empty());
    // One kernel rule: no line feed, or the one that ends the log options.
    const auto feeds = std::count(result.text.begin(), result.text.end(), '\n');
    // A second line feed would turn one rule into two lines for the restore tool.
    EXPECT_EQ(feeds, c.call.logOptions.empty() ? 0 : 1);
  }
}

TEST(RuleTextTest, RefusesWhatOneSafeKernelRuleCannotSay) {
  for (const RuleTextTest::RefusalCase& c : RuleTextTest::refusalCases()) {
    SCOPED_TRACE(c.label);
    const RuleTextResult result = render(c.call);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.text.empty()) << result.text;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
  }
}

TEST(RuleTextTest, NameChecksAcceptKernelNamesUpToTheirLimits) {
  // The fourth name has exactly 28 bytes, the longest accepted.
  for (const char* chain :
       {"5acl", "INPUT", "LOG_DENY_SSH_5acl", "42abcdefghijklmnopqrstuvwxyz", "a-b.c#d!"}) {
    EXPECT_EQ(AclUtils::chainNameError(chain), "") << chain;
  }
  // "abcdefghijklmno" is at the limit of 15 bytes. A '+' inside a name is accepted; at the end it
  // is refused as a wildcard.
  for (const char* device : {"eth1", "et1.100", "vt0a", "abcdefghijklmno", "!eth0", "a+b"}) {
    EXPECT_EQ(AclUtils::deviceNameError(device), "") << device;
  }
  EXPECT_EQ(AclUtils::deviceNameError(""), "the device name is empty");
}

}  // namespace

/*
 * Checks that the recording manager keeps the rules handed to it, in call order and with their VRF
 * names, and that it can be told to report failure.
 */
#include <gtest/gtest.h>

#include "aclutils/RecordingIptablesManager.h"
#include "zel/Exception.h"

namespace {

using AclUtils::RecordingIptablesManager;

TEST(RecordingIptablesManager, RecordsInOrderAndFailsWhenTold) {
  RecordingIptablesManager manager(1);
  // Failing covers the next write only, so "red" fails and the one after succeeds. Failed writes
  // are recorded too, which is why three entries are expected below.
  manager.failNextIs(1);
  EXPECT_FALSE(manager.writeIptablesRules("*filter\nCOMMIT\n", "red"));
  EXPECT_TRUE(manager.writeIptablesRules("*raw\nCOMMIT\n", ""));
  manager.failAllIs(true);
  EXPECT_FALSE(manager.writeIptablesRules("x", "blue"));
  ASSERT_EQ(manager.writes().size(), 3u);
  EXPECT_EQ(manager.writes()[0].aclType, 1);
  EXPECT_EQ(manager.writes()[0].vrfName, "red");
  EXPECT_EQ(manager.writes()[1].vrfName, "");
  EXPECT_EQ(manager.texts(),
            (std::vector<std::string>{"*filter\nCOMMIT\n", "*raw\nCOMMIT\n", "x"}));
}

TEST(IptablesManager, AcceptsOnlyTheTwoFamilies) {
  EXPECT_NO_THROW(RecordingIptablesManager(0));
  EXPECT_THROW(RecordingIptablesManager(2), Zel::RangeException);
  EXPECT_THROW(RecordingIptablesManager(-1), Zel::RangeException);
}

}  // namespace

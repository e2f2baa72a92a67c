// The claims on chain names: one owner per name in a table, families that
// know which of their chains exist, and names that stay claimed until the
// flush text that deletes them has been applied.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "iptables/InstalledChains.h"

namespace {

using Claim = Vantor::InstalledChains::Claim;

TEST(InstalledChains, EveryNameHasOneOwner) {
  Vantor::InstalledChains installed;
  ASSERT_TRUE(installed.familyIs("5web"));
  EXPECT_FALSE(installed.familyIs("5web"));
  Vantor::InstalledChains::Family& family = *installed.family("5web");
  EXPECT_EQ(family.dispatchLog(), "LOG_SERVICE_PERMIT_5web");
  const Vantor::InstalledChains::ServiceChains* chains = nullptr;
  EXPECT_EQ(installed.serviceIs(family, Zel::Name("ssh"), &chains), Claim::created);
  EXPECT_EQ(chains->permitLog, "LOG_PERMIT_SSH_5web");
  EXPECT_EQ(installed.serviceIs(family, Zel::Name("ssh"), &chains), Claim::existing);
  EXPECT_EQ(installed.serviceIs(family, Zel::Name("SSH"), &chains), Claim::refused);
  // "LOG_PERMIT" + "_5web" is the family's own permit logging chain.
  EXPECT_EQ(installed.serviceIs(family, Zel::Name("log_permit"), &chains), Claim::refused);
  const Zel::String8* plugin = nullptr;
  EXPECT_EQ(installed.pluginIs(family, Zel::Name("SSH"), &plugin), Claim::refused);
  EXPECT_EQ(installed.pluginIs(family, Zel::Name("p"), &plugin), Claim::created);
  EXPECT_EQ(*plugin, "p_5web");
  EXPECT_FALSE(installed.claim("p_5web"));
  EXPECT_EQ(installed.liveCount(), 5u + 3u + 1u);
}

TEST(InstalledChains, FlushNamesTheChainsThatExistAndKeepsThemUntilApplied) {
  Vantor::InstalledChains installed;
  ASSERT_TRUE(installed.familyIs("5web"));
  const Vantor::InstalledChains::ServiceChains* chains = nullptr;
  installed.serviceIs(*installed.family("5web"), Zel::Name("ssh"), &chains);
  std::string text;
  installed.appendFlushLines("5web", text);
  EXPECT_EQ(text,
            "-F 5web\n-X 5web\n-F LOG_SERVICE_PERMIT_5web\n-X LOG_SERVICE_PERMIT_5web\n"
            "-F SERVICE_5web\n-X SERVICE_5web\n-F SSH_5web\n-X SSH_5web\n"
            "-F LOG_PERMIT_SSH_5web\n-X LOG_PERMIT_SSH_5web\n-F LOG_DENY_SSH_5web\n"
            "-X LOG_DENY_SSH_5web\n-F LOG_PERMIT_5web\n-X LOG_PERMIT_5web\n"
            "-F LOG_DENY_5web\n-X LOG_DENY_5web\n");
  EXPECT_EQ(installed.family("5web"), nullptr);
  EXPECT_FALSE(installed.familyIs("5web")) << "still installed until the flush is applied";
  installed.releaseRetired();
  EXPECT_EQ(installed.liveCount(), 0u);
  EXPECT_TRUE(installed.familyIs("5web"));
}

}  // namespace

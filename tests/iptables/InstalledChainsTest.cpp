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
  installed.applied(
      "*filter\n-N 5web\n-N LOG_PERMIT_5web\n-N LOG_DENY_5web\n-N SERVICE_5web\n"
      "-N LOG_SERVICE_PERMIT_5web\n:SSH_5web -\n:LOG_PERMIT_SSH_5web -\n:LOG_DENY_SSH_5web "
      "-\nCOMMIT\n");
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
  installed.applied("*filter\n" + text + "COMMIT\n");
  installed.releaseRetired();
  EXPECT_EQ(installed.liveCount(), 0u);
  EXPECT_TRUE(installed.familyIs("5web"));
}

// What the kernel holds follows the texts it applied: a chain whose creating
// text failed is never named by a flush text, one whose deleting text failed
// stays taken and is left to the removal of leftovers.
TEST(InstalledChains, KernelHoldsOnlyWhatAppliedTextsMade) {
  Vantor::InstalledChains installed;
  ASSERT_TRUE(installed.familyIs("1a"));
  installed.applied(
      "*raw\n-N RAWONLY\nCOMMIT\n*filter\n-N 1a\n:LOG_PERMIT_1a -\n:INPUT DROP\nCOMMIT\n");
  EXPECT_TRUE(installed.present("1a"));
  EXPECT_TRUE(installed.present("LOG_PERMIT_1a"));
  EXPECT_FALSE(installed.present("RAWONLY")) << "only the filter table counts";
  EXPECT_FALSE(installed.present("INPUT"));
  std::string flush;
  installed.appendFlushLines("1a", flush);
  EXPECT_EQ(flush, "-F 1a\n-X 1a\n-F LOG_PERMIT_1a\n-X LOG_PERMIT_1a\n");
  // The flush text failed: released, but the kernel still has the chains.
  installed.releaseRetired();
  EXPECT_FALSE(installed.familyIs("1a"));
  EXPECT_FALSE(installed.claim("LOG_PERMIT_1a"));
  EXPECT_EQ(installed.leftoverRemovalText(),
            "*filter\n-F 1a\n-F LOG_PERMIT_1a\n-X 1a\n-X LOG_PERMIT_1a\nCOMMIT\n");
  installed.applied(installed.leftoverRemovalText());
  EXPECT_EQ(installed.presentCount(), 0u);
  EXPECT_EQ(installed.leftoverRemovalText(), "");
  EXPECT_TRUE(installed.familyIs("1a"));
  // A bare -X deletes every user chain.
  installed.applied("*filter\n-N x\n-N y\nCOMMIT\n");
  installed.applied("*filter\n-F\n-X\nCOMMIT\n");
  EXPECT_EQ(installed.presentCount(), 0u);
}

// A retired chain whose removal failed stays retiring, and taken, until a
// removal applies; one whose removal applied, or that never was, is free.
TEST(InstalledChains, RetiredChainsTheKernelStillHoldsAreRemovedLater) {
  Vantor::InstalledChains installed;
  for (const char* name : {"0out", "1out", "2out"}) ASSERT_TRUE(installed.claim(name));
  installed.applied("*filter\n-N 0out\n-N 1out\nCOMMIT\n");
  for (const char* name : {"0out", "1out", "2out"}) installed.retire(name);
  installed.applied("*filter\n-F 1out\n-X 1out\nCOMMIT\n");
  installed.releaseRemoved();
  EXPECT_TRUE(installed.inUse("0out"));
  EXPECT_FALSE(installed.inUse("1out"));
  EXPECT_FALSE(installed.inUse("2out"));
  EXPECT_EQ(installed.retiredRemovalText(), "*filter\n-F 0out\n-X 0out\nCOMMIT\n");
  installed.applied(installed.retiredRemovalText());
  EXPECT_EQ(installed.retiredRemovalText(), "");
  installed.releaseRemoved();
  EXPECT_FALSE(installed.inUse("0out"));
  EXPECT_EQ(installed.liveCount(), 0u);
}

}  // namespace

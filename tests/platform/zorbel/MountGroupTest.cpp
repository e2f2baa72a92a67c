/*
 * Checks how requests made on a mount group are answered from a store in the same process.
 * Requests are added with doMount and ended with doClose, and the mounter hears the totals on a
 * later turn of the activity loop. The shared-memory front wraps such a group, but its doMount
 * answers at once with a bool.
 */
#include <gtest/gtest.h>

#include "redundancy/RedundancyStatus.h"
#include "zel/ActivityManager.h"
#include "zel/Trace.h"
#include "zorbel/EntityManager.h"
#include "zorbel/ZelBrenno.h"

namespace {

struct RecordingMounter : Zorbel::Mounter {
  void zorbelMountsComplete(const Zorbel::MountStatus& s,
                            const Zel::Ptr<Zorbel::EntityManager>& g) override {
    ++calls;
    status = s;
    group = g;
  }
  int calls = 0;
  Zorbel::MountStatus status;
  Zel::Ptr<Zorbel::EntityManager> group;
};

struct MountGroupTest : ::testing::Test {
  Zel::Ptr<Zorbel::EntityManager> store{new Zorbel::EntityManager()};
  Zel::Ptr<Redundancy::RedundancyStatus> status = Zel::make<Redundancy::RedundancyStatus>("s");
  RecordingMounter mounter;
  Zel::TraceCapture trace{{"Zorbel"}};
  // The only entity in the store; a request succeeds only with this path and this entity's type.
  MountGroupTest() { store->entityIs("redundancy/status", status); }
};

TEST_F(MountGroupTest, CompletesOnTheLoopWithMismatchedAndMissingMountsAbsent) {
  auto group = store->getMountGroup(&mounter);
  group->doMount({"redundancy/status", "Redundancy::RedundancyStatus", "r"});
  group->doMount({"redundancy/status", "Acl::Config", "r"});
  group->doMount({"nobody/here", "Zel::Dir", "ri"});
  group->doClose(false, "", 0.0);
  EXPECT_EQ(mounter.calls, 0);  // not before the loop runs
  Zel::activityManager()->runOnce(0);
  ASSERT_EQ(mounter.calls, 1);
  // Of the three requests one fits path and type. The wrong type and the empty path both count as
  // absent, giving 1 and 2.
  EXPECT_EQ(mounter.status.mounted, 1u);
  EXPECT_EQ(mounter.status.absent, 2u);
  EXPECT_EQ(group->getEntity("redundancy/status"), status);
  EXPECT_EQ(group->getEntity("nobody/here"), nullptr);
  EXPECT_TRUE(trace.contains("mount of nobody/here (Zel::Dir): nothing at that path", 0));
  EXPECT_EQ(group->mounts()[2].mode, "ri");
  // A second turn of the loop must not report the same completion again.
  Zel::activityManager()->runOnce(0);
  EXPECT_EQ(mounter.calls, 1);
}

TEST_F(MountGroupTest, AGroupDroppedBeforeTheLoopNeverCompletes) {
  {
    // The inner scope drops the test's reference after the close but before the loop runs, so the
    // pending completion must neither keep the group alive nor call the mounter.
    auto group = store->getMountGroup(&mounter);
    group->doMount({"redundancy/status", "Redundancy::RedundancyStatus", "r"});
    group->doClose(false, "", 0.0);
  }
  Zel::activityManager()->runOnce(0);
  EXPECT_EQ(mounter.calls, 0);
}

TEST_F(MountGroupTest, SharedMemoryMountsServeTheStoreByType) {
  auto group = store->getMountGroup(&mounter);
  ZelBrenno::Mount shm(group);
  shm.handleInitialized();
  EXPECT_TRUE(shm.doMount("redundancy/status", "Redundancy::RedundancyStatus",
                          ZelBrenno::MountInfo(3, false, false)));
  EXPECT_EQ(shm.getEntity("redundancy/status"), status);
  EXPECT_FALSE(shm.doMount("kni/ns/default/status", "KernelNetInfo::Status", {}));
  EXPECT_EQ(shm.getEntity("kni/ns/default/status"), nullptr);
}

}  // namespace

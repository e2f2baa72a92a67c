/*
 * Checks the life cycle of state machines created through a Holder: when a creator reuses,
 * replaces or refuses a machine, when its handlers run, and how its inputs are read by name. The
 * machines report into plain Sink counters, so a test changes a leaf's mark and then looks at the
 * counts. Handles kept in the tests matter, since a machine deleted from its holder stays alive,
 * though inactive, while one remains.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/zel/StateMachineTestTypes.h"
#include "zel/TypeRegistry.h"

namespace {

using ZelTest::Follower;
using ZelTest::Holder;
using ZelTest::KeyedFollower;
using ZelTest::Leaf;
using ZelTest::Sink;

// Builds the expected exception text. The underscore before the parameter is added here, so
// callers pass the plain input name.
std::string nameInUse(const std::string& param, const std::string& given,
                      const std::string& current) {
  return "Reinstantiating the pointer interface where constructor parameter attribute _" + param +
         " has a different value of " + given + " than the current value of " + current +
         " not allowed";
}
std::string addr(const void* p) { return Zel::valueToStrepOfRawPtr(p); }

// Two leaves and two sinks, so that a test can change one input to a different valid object and
// leave the rest alone.
struct StateMachineTest : ::testing::Test {
  Zel::Ptr<Holder> holder = Zel::make<Holder>("holder");
  Zel::Ptr<Leaf> leaf = Zel::make<Leaf>(1);
  Zel::Ptr<Leaf> leaf2 = Zel::make<Leaf>(2);
  Sink sink;
  Sink sink2;
};

TEST_F(StateMachineTest, CreatorKeepsTheMachineForTheSameInputsAndReplacesItOnAnyOther) {
  struct Case {
    const char* input;
    std::function<Zel::Ptr<Follower>(StateMachineTest&)> ask;
  };
  // Each row differs from the base inputs (leaf, leaf, 7, sink) in the one input it is named
  // after.
  const std::vector<Case> cases = {
      {"leaf",
       [](StateMachineTest& t) { return t.holder->followerIs(t.leaf2, t.leaf, 7, &t.sink); }},
      {"other",
       [](StateMachineTest& t) { return t.holder->followerIs(t.leaf, nullptr, 7, &t.sink); }},
      {"level",
       [](StateMachineTest& t) { return t.holder->followerIs(t.leaf, t.leaf, 8, &t.sink); }},
      {"sink",
       [](StateMachineTest& t) { return t.holder->followerIs(t.leaf, t.leaf, 7, &t.sink2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Zel::Ptr<Follower> first = holder->followerIs(leaf, leaf, 7, &sink);
    EXPECT_EQ(holder->followerIs(leaf, leaf, 7, &sink), first);
    EXPECT_TRUE(first->hasNotificationActive());
    // The counters keep growing over the loop, so the test compares differences. Both sinks are
    // added up because the "sink" case reports to the second one.
    const int made = sink.initialized + sink2.initialized;

    Zel::Ptr<Follower> second = c.ask(*this);
    // The first machine is still held here, so the new one cannot sit at the same address and pass
    // for it.
    ASSERT_NE(second, first);
    EXPECT_EQ(holder->follower(), second);
    EXPECT_EQ(sink.initialized + sink2.initialized, made + 1);
    EXPECT_TRUE(second->hasNotificationActive());
    // Empties the holder for the next row. The local handle keeps the machine alive, which lets
    // the next line see that deletion also switched it off.
    holder->followerDel();
    EXPECT_FALSE(second->hasNotificationActive());
  }
}

TEST_F(StateMachineTest, InputsAreStoredAndEmptyHandlesAreTheSame) {
  Zel::Ptr<Follower> sm = holder->followerIs(leaf, leaf2, 7, &sink);
  EXPECT_EQ(sm->leaf(), leaf);
  EXPECT_EQ(sm->other(), leaf2);
  EXPECT_EQ(sm->level(), 7u);
  EXPECT_EQ(sm->sink(), &sink);
  EXPECT_EQ(sink.initialized, 1);
  // Gives up the test's reference, so that replacing the machine below destroys it and takes its
  // watcher off the leaf, as the count of 0 at the end confirms.
  sm = nullptr;

  Zel::Ptr<Follower> empty = holder->followerIs(nullptr, nullptr, 0, nullptr);
  // Null inputs compare equal to null inputs, so the second request finds the same machine.
  EXPECT_EQ(holder->followerIs(nullptr, nullptr, 0, nullptr), empty);
  EXPECT_EQ(empty->leaf(), nullptr);
  EXPECT_EQ(leaf->notifieeCount(), 0u);
}

TEST_F(StateMachineTest, KeyedCreatorRefusesOtherInputsNamingTheFirstThatDiffers) {
  Zel::Ptr<KeyedFollower> sm = holder->keyedIs(3, leaf, 5);
  EXPECT_EQ(sm->id(), 3u);
  EXPECT_EQ(holder->keyedIs(3, leaf, 5), sm);
  EXPECT_TRUE(sm->zelSameInputs(leaf, 5));
  EXPECT_FALSE(sm->zelSameInputs(leaf, 6));

  struct Case {
    Zel::Ptr<Leaf> leaf;
    int32_t weight;
    std::string text;
  };
  // The second row differs in both leaf and weight, yet the message names just the leaf, which
  // comes first in the input list.
  const std::vector<Case> cases = {
      {leaf2, 5, nameInUse("leaf", addr(leaf2.ptr()), addr(leaf.ptr()))},
      {leaf2, 6, nameInUse("leaf", addr(leaf2.ptr()), addr(leaf.ptr()))},
      {nullptr, 5, nameInUse("leaf", addr(nullptr), addr(leaf.ptr()))},
      {leaf, 6, nameInUse("weight", "6", "5")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      holder->keyedIs(3, c.leaf, c.weight);
      ADD_FAILURE() << "no name-in-use";
    } catch (const Zel::NameInUseException& e) {
      EXPECT_EQ(std::string(e.what()), c.text);
    }
    // A refused request leaves the existing machine in place under its key.
    EXPECT_EQ(holder->keyed(3), sm);
  }
  // The inputs refused under key 3 are fine under a key that is not in use.
  EXPECT_NE(holder->keyedIs(4, leaf2, 6), sm);
  // The creator by the class's name takes the key at its place in the list.
  Zel::Ptr<KeyedFollower> loose = KeyedFollower::KeyedFollowerIs(leaf2, 5, 6);
  // The list runs leaf, id, weight, so of the arguments 5 and 6 the first is the key and the
  // second the weight.
  EXPECT_EQ(loose->id(), 5u);
  EXPECT_EQ(loose->leaf(), leaf2);
  EXPECT_TRUE(loose->hasNotificationActive());
  EXPECT_TRUE(sm->hasNotificationActive());
  holder->keyedDel(3);
  // Still held by the test, but no longer active once removed from the holder.
  EXPECT_FALSE(sm->hasNotificationActive());
}

TEST_F(StateMachineTest, NotificationsFollowTheActiveAndZombieMarks) {
  Zel::Ptr<Follower> sm = holder->followerIs(leaf, nullptr, 0, &sink);
  leaf->markIs(1);
  EXPECT_EQ(sink.marks, 1);

  sm->hasNotificationActiveIs(false);
  EXPECT_FALSE(sm->hasNotificationActive());
  // This change is lost for good: switching the machine on again does not replay it, so the count
  // goes from 1 to 2 with the next mark.
  leaf->markIs(2);
  EXPECT_EQ(sink.marks, 1);
  sm->hasNotificationActiveIs(true);
  leaf->markIs(3);
  EXPECT_EQ(sink.marks, 2);

  sm->zelDoZombieReactors(true);
  EXPECT_TRUE(sm->zombie());
  leaf->markIs(4);
  EXPECT_EQ(sink.marks, 2);
  // The zombie mark can be taken back, after which changes are delivered again.
  sm->zelDoZombieReactors(false);
  EXPECT_FALSE(sm->zombie());
  leaf->markIs(5);
  EXPECT_EQ(sink.marks, 3);
}

TEST_F(StateMachineTest, InputsAreReadByNameThroughTheTypeRegistry) {
  Zel::TypeRegistry& reg = Zel::typeRegistry();
  {
    // The registration lasts as long as this object; the end of the block removes the type from
    // the shared registry.
    const Zel::LoadRegistration registration = Zel::registerType<Follower>();
    ASSERT_TRUE(reg.hasType("ZelTest::Follower"));
    EXPECT_EQ(reg.attrNames("ZelTest::Follower"),
              (std::vector<Zel::Name>{"leaf", "other", "level", "sink"}));

    Zel::Ptr<Follower> sm = holder->followerIs(leaf, nullptr, 7, &sink);
    EXPECT_STREQ(sm->fwkType(), "ZelTest::Follower");
    EXPECT_EQ(reg.attrStrep(*sm, "level"), "7");
    EXPECT_EQ(reg.attrStrep(*sm, "sink"), addr(&sink));
    std::vector<const Zel::Notifier*> seen;
    auto collect = [&](const Zel::AttrMember& m) { seen.push_back(m.object); };
    reg.attrMembers(*sm, "leaf", collect);
    reg.attrMembers(*sm, "other", collect);
    // The empty handle is reported too, as a null object, and not skipped.
    EXPECT_EQ(seen, (std::vector<const Zel::Notifier*>{leaf.ptr(), nullptr}));
    // Inputs can be read by name but not written, and the refusal has the same exception type as
    // an unknown name.
    EXPECT_THROW(reg.attrStrepIs(*sm, "level", "8"), Zel::RangeException);
    EXPECT_THROW(reg.attrStrep(*sm, "nothing"), Zel::RangeException);

    // The owner's generic walk reaches the machine itself.
    seen.clear();
    Zel::TypeRegistry owners;
    owners.typeIs<Holder>();
    owners.attrMembers(*holder, "follower", collect);
    EXPECT_EQ(seen, (std::vector<const Zel::Notifier*>{sm.ptr()}));
  }
  EXPECT_FALSE(reg.hasType("ZelTest::Follower"));
}

TEST_F(StateMachineTest, KeyedMachinesReadTheirKeyByName) {
  Zel::TypeRegistry reg;
  reg.typeIs<KeyedFollower>();
  // The key is listed at its place between the inputs, not moved to the front.
  EXPECT_EQ(reg.attrNames("ZelTest::KeyedFollower"),
            (std::vector<Zel::Name>{"leaf", "id", "weight"}));
  Zel::Ptr<KeyedFollower> sm = holder->keyedIs(9, leaf, -2);
  EXPECT_EQ(reg.attrStrep(*sm, "id"), "9");
  EXPECT_EQ(reg.attrStrep(*sm, "weight"), "-2");
}

TEST_F(StateMachineTest, WatcherReplaysOnlyWhenRepointedAtAnotherObject) {
  Zel::Ptr<Follower> sm = holder->followerIs(leaf, nullptr, 0, &sink);
  sm->leafIs(leaf);
  // Neither creating the machine nor pointing its watcher at the leaf it already watches calls the
  // handler.
  EXPECT_EQ(sink.marks, 0);
  // Moving to another object calls the handler through onNotifierIs, although leaf2's mark has not
  // changed.
  sm->leafIs(leaf2);
  EXPECT_EQ(sink.marks, 1);
  EXPECT_EQ(sm->leaf(), leaf2);
  EXPECT_EQ(leaf->notifieeCount(), 0u);
  leaf->markIs(1);
  EXPECT_EQ(sink.marks, 1);
  leaf2->markIs(1);
  EXPECT_EQ(sink.marks, 2);

  // Pointing at null detaches the watcher without a replay.
  sm->leafIs(nullptr);
  EXPECT_EQ(sink.marks, 2);
  EXPECT_EQ(sm->leaf(), nullptr);
  // Re-pointing a doomed machine's watcher replays nothing.
  sm->zelDoZombieReactors(true);
  sm->leafIs(leaf);
  EXPECT_EQ(sink.marks, 2);
}

TEST_F(StateMachineTest, AMachineDroppedByItsOwnHandlerIsNeverReachedAgain) {
  Zel::Ptr<Follower> sm = holder->followerIs(leaf, nullptr, 0, &sink);
  // A second machine on the same leaf, registered after the first.
  Zel::Ptr<Holder> other = Zel::make<Holder>("other");
  // The returned handle is not kept; the second holder alone keeps this machine alive.
  other->followerIs(leaf, nullptr, 0, &sink2);
  // Drops the test's reference and then the holder's while the machine is still inside its own
  // mark handler.
  sink.onMark = [&] {
    sm = nullptr;
    holder->followerDel();
  };
  leaf->markIs(1);
  EXPECT_EQ(sink.marks, 1);
  EXPECT_EQ(sink2.marks, 1);
  // Just the second machine's watcher is left; the dropped one has detached itself.
  EXPECT_EQ(leaf->notifieeCount(), 1u);
  leaf->markIs(2);
  EXPECT_EQ(sink.marks, 1);
  EXPECT_EQ(sink2.marks, 2);
  other->followerDel();
  EXPECT_EQ(leaf->notifieeCount(), 0u);
}

}  // namespace

/*
 * Checks how model attributes report changes to their watchers. Most tests attach a watcher to an
 * object with notifierIs, call mutators and compare the strings the watcher appended to a log with
 * the expected sequence. Others look at state directly: removal during map iteration, entities
 * asked for twice under one key, directory entries and scalars set by name from text. The fixture
 * holds the root and the log, while watchers just borrow the log through a raw pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/zel/ModelTestTypes.h"
#include "zel/Trace.h"

namespace {

using ZelTest::Derived;
using ZelTest::Leaf;
using ZelTest::Root;

// Records every notification it gets, in order.
class Recorder : public Root::NotifieeConst {
 public:
  // The log is borrowed and must outlive the recorder. The tag goes in front of each entry, so
  // several recorders can share one log and still be told apart.
  explicit Recorder(std::vector<std::string>* log, std::string tag = "")
      : log_(log), tag_(std::move(tag)) {}
  void onCount() override { log_->push_back(tag_ + "count"); }
  void onLabel() override { log_->push_back(tag_ + "label"); }
  void onOther() override { log_->push_back(tag_ + "other"); }
  void onValue(const Zel::Name& k) override { log_->push_back(tag_ + "value:" + k); }
  // The notification for the whole map carries no key, so it is logged as "value*" to keep it
  // apart from "value:" plus a key.
  void onValuezelImmediate() override { log_->push_back(tag_ + "value*"); }
  void onLeaf(const uint32_t& k) override { log_->push_back(tag_ + "leaf:" + std::to_string(k)); }
  void onRef(const Zel::Name& k) override { log_->push_back(tag_ + "ref:" + k); }
  void onOrdered(const uint32_t& k) override {
    log_->push_back(tag_ + "ordered:" + std::to_string(k));
  }

 private:
  std::vector<std::string>* log_;
  std::string tag_;
};

struct Fixture : ::testing::Test {
  Zel::Ptr<Root> root = Zel::make<Root>("root");
  std::vector<std::string> log;
  // Keep the returned pointer for as long as notifications are wanted: the root does not keep its
  // watchers alive, and a dropped watcher leaves its notifiee count.
  Zel::Ptr<Recorder> watch(const std::string& tag = "") {
    Zel::Ptr<Recorder> r = Zel::make<Recorder>(&log, tag);
    r->notifierIs(root);
    return r;
  }
};

using ModelTest = Fixture;

TEST_F(ModelTest, ScalarsAnnounceOnlyOnChange) {
  auto w = watch();
  root->countIs(3);
  root->countIs(3);
  root->labelIs("a");
  root->labelIs("a");
  auto leaf = Zel::make<Leaf>(1u);
  root->otherIs(leaf);
  root->otherIs(leaf);
  root->otherIs(nullptr);
  // Seven calls give four entries, since setting an equal value is silent. The handle changes
  // twice, from null to the leaf and from the leaf back to null.
  EXPECT_EQ(log, (std::vector<std::string>{"count", "label", "other", "other"}));
  EXPECT_EQ(root->count(), 3);
  EXPECT_FALSE(root->other());
}

TEST_F(ModelTest, ValueMapsAnnounceOnChangeAndDelReturnsWhatWasRemoved) {
  auto w = watch();
  root->valueIs("a", 1);
  root->valueIs("a", 1);
  root->valueIs("a", 2);
  EXPECT_EQ(root->value("a"), 2);
  EXPECT_EQ(root->value("missing"), 0);
  // Removing an absent key returns the value type's zero and logs nothing, while removing "a"
  // returns the 2 it held and is announced.
  EXPECT_EQ(root->valueDel("missing"), 0);
  EXPECT_EQ(root->valueDel("a"), 2);
  EXPECT_EQ(root->valueSize(), 0u);
  // Announces the map as a whole even though it is empty by now.
  root->valueNotifyAll();
  EXPECT_EQ(log, (std::vector<std::string>{"value:a", "value:a", "value:a", "value*"}));
}

TEST_F(ModelTest, ValueMapCreatorPutsTheEntryInWithoutAnnouncing) {
  auto w = watch();
  EXPECT_EQ(root->newValue("a", 7), 7);
  EXPECT_EQ(root->newOrdered(3u, "three"), "three");
  EXPECT_EQ(root->value("a"), 7);
  EXPECT_EQ(root->ordered(3u), "three");
  EXPECT_TRUE(log.empty());
  // The mutator still announces a change of what the creator put in.
  root->valueIs("a", 8);
  EXPECT_EQ(log, (std::vector<std::string>{"value:a"}));
}

TEST_F(ModelTest, OrderedMapsIterateAscendingAndSurviveRemovalOfCurrent) {
  // Inserted out of order, so an ascending walk cannot come from insertion order.
  for (uint32_t k : {5u, 1u, 3u, 4u, 2u}) root->orderedIs(k, Zel::String8(std::to_string(k)));
  std::vector<uint32_t> seen;
  const auto& m = root->orderedMap();
  for (auto it = m.begin(); it != m.end(); ++it) {
    // Copied out first, because the entry the iterator stands on may be removed two lines further
    // down.
    const uint32_t k = it->first;
    seen.push_back(k);
    if (k == 2) root->orderedDel(2u);  // remove the current entry
    if (k == 3) root->orderedDel(4u);  // and one ahead
  }
  // 2 was recorded before its entry went away. 4 was removed while the walk stood on 3, so it is
  // never visited, and the iterator still moves on to 5.
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 5}));
  root->orderedDelAll();
  EXPECT_EQ(root->orderedSize(), 0u);
}

TEST_F(ModelTest, EntityMembersAreCreatedOnceWithParentAndRefuseOtherInputs) {
  auto w = watch();
  auto a = root->leafIs(7u, 3u);
  EXPECT_EQ(root->leafIs(7u, 3u), a);
  // Without a mark the call accepts the existing leaf and its mark of 3; the constructor's default
  // of 0 is not held against it.
  EXPECT_EQ(root->leafIs(7u), a);
  EXPECT_EQ(a->parent(), root.ptr());
  EXPECT_EQ(a->parentAttrId(), Root::leafAttrId);
  try {
    // The key is taken with mark 3, so asking for 4 ends in Leaf::zelCheckCtorArgs, which throws
    // instead of changing the leaf or returning it.
    root->leafIs(7u, 4u);
    FAIL() << "expected name-in-use";
  } catch (const Zel::NameInUseException& e) {
    EXPECT_STREQ(e.what(),
                 "Reinstantiating the entity with name 7 where constructor parameter attribute "
                 "_mark has a different value of 4 than the current value of 3 not allowed");
  }
  // Deletion hands back the removed leaf and clears its parent. The leaf itself lives on through
  // the handle held here.
  EXPECT_EQ(root->leafDel(7u), a);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_FALSE(root->leafDel(7u));
  // One entry for the creation and one for the deletion; repeated, refused and fruitless calls add
  // none.
  EXPECT_EQ(log, (std::vector<std::string>{"leaf:7", "leaf:7"}));
}

TEST_F(ModelTest, DirectoryEntriesMayHoldNull) {
  auto dir = Zel::make<Zel::Dir>("dir");
  dir->entityPtrIs("x", nullptr);
  // A stored null still counts as an entry, so presence has to be asked with entityPtrHas:
  // entityPtr gives an empty handle here too.
  EXPECT_TRUE(dir->entityPtrHas("x"));
  EXPECT_FALSE(dir->entityPtr("x"));
  auto leaf = Zel::make<Leaf>(2u);
  dir->entityPtrIs("x", leaf);
  EXPECT_EQ(dir->entityPtr("x"), leaf);
}

// A watcher that removes itself and another watcher while being notified.
class Remover : public Root::NotifieeConst {
 public:
  // Takes the addresses of the test's own handles, so that the callback can clear them. Both
  // variables must outlive the notification.
  Remover(std::vector<std::string>* log, Zel::Ptr<Remover>* self, Zel::Ptr<Recorder>* other)
      : log_(log), self_(self), other_(other) {}
  void onCount() override {
    log_->push_back("remover");
    // What a collection's Del does: switch the watcher off, drop it. Only the
    // snapshot still holds either of them now.
    (*other_)->hasNotificationActiveIs(false);
    *other_ = nullptr;
    *self_ = nullptr;
  }

 private:
  std::vector<std::string>* log_;
  Zel::Ptr<Remover>* self_;
  Zel::Ptr<Recorder>* other_;
};

TEST_F(ModelTest, DeliveryRunsOverASnapshotAndSkipsWatchersRemovedDuringIt) {
  auto first = watch("first:");
  Zel::Ptr<Recorder> victim;
  Zel::Ptr<Remover> remover;
  // The address of the handle is passed before the handle is filled. That works because the
  // pointer is not followed until onCount runs.
  remover = Zel::make<Remover>(&log, &remover, &victim);
  remover->notifierIs(root);
  // Attached after the remover, so its turn has not yet come when the remover switches it off.
  victim = watch("victim:");
  root->countIs(1);
  EXPECT_EQ(log, (std::vector<std::string>{"first:count", "remover"}));
  // Dropping the last reference to the remover and the victim detached them, leaving just the
  // first recorder.
  EXPECT_EQ(root->notifieeCount(), 1u);
}

class Thrower : public Root::NotifieeConst {
 public:
  void onCount() override { throw std::runtime_error("boom"); }
  // Replaces the default report, so the attribute id of the failed notification is stored for the
  // test to compare.
  void onNotificationException(Zel::AttrId id) override { caught.push_back(id); }
  std::vector<Zel::AttrId> caught;
};

TEST_F(ModelTest, ExceptionsGoToTheThrowingWatcherAndOthersStillRun) {
  auto thrower = Zel::make<Thrower>();
  thrower->notifierIs(root);
  // Attached after the thrower, so its log entry shows that delivery goes on past the exception.
  auto after = watch();
  EXPECT_NO_THROW(root->countIs(9));
  EXPECT_EQ(thrower->caught, (std::vector<Zel::AttrId>{Root::countAttrId}));
  EXPECT_EQ(log, (std::vector<std::string>{"count"}));
}

// A watcher that leaves the default report in place.
class PlainThrower : public Root::NotifieeConst {
 public:
  void onCount() override { throw Zel::NameInUseException("poller of red exists"); }
};

TEST_F(ModelTest, DefaultExceptionReportTracesTheExceptionsText) {
  Zel::TraceCapture trace({"Zel"});
  auto thrower = Zel::make<PlainThrower>();
  thrower->notifierIs(root);
  EXPECT_NO_THROW(root->countIs(4));
  // The report names the attribute by its numeric id and ends with the exception's what() text.
  EXPECT_TRUE(trace.contains("notification " + std::to_string(Root::countAttrId) +
                                 " raised an exception: poller of red exists",
                             0))
      << trace.dump();
}

TEST_F(ModelTest, InactiveAndRepointedWatchers) {
  auto w = watch();
  // An inactive watcher stays attached but misses the change to 1, and switching it on again does
  // not replay it. After the move to the other root, that root's change to 2 gives the single
  // entry.
  w->hasNotificationActiveIs(false);
  root->countIs(1);
  w->hasNotificationActiveIs(true);
  auto other = Zel::make<Root>("other");
  w->notifierIs(other);
  root->countIs(2);
  other->countIs(2);
  EXPECT_EQ(log, (std::vector<std::string>{"count"}));
  EXPECT_EQ(root->notifieeCount(), 0u);
  // The zombie mark silences the watcher although it is still attached to the other root.
  w->zelDoZombieReactors(true);
  other->countIs(3);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_TRUE(w->zombie());
}

class DerivedRecorder : public Derived::NotifieeConst {
 public:
  void onCount() override { ++counts; }
  void onExtra() override { ++extras; }
  int counts = 0;
  int extras = 0;
};

TEST_F(ModelTest, DerivedClassesShareBaseNotificationsAndAttributeIds) {
  auto d = Zel::make<Derived>("d");
  auto w = Zel::make<DerivedRecorder>();
  w->notifierIs(d);
  // A watcher written for Root can be attached to a Derived; it hears of count but has no callback
  // for extra.
  auto baseOnly = Zel::make<Recorder>(&log);
  baseOnly->notifierIs(d);
  d->countIs(1);
  d->extraIs(true);
  EXPECT_EQ(w->counts, 1);
  EXPECT_EQ(w->extras, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"count"}));
  // Derived's ids continue after ref, the last attribute in Root's list, so they do not collide
  // with inherited ones.
  EXPECT_GT(Derived::extraAttrId, Root::refAttrId);
  EXPECT_STREQ(d->fwkType(), "ZelTest::Derived");
}

TEST_F(ModelTest, ScalarAttributesByName) {
  const auto& access = Derived::zelAttrAccess();
  // The return type is spelled out to give a reference into the table; a deduced one would copy
  // the entry.
  auto find = [&](const std::string& n) -> const Zel::AttrAccess& {
    for (const auto& a : access) {
      if (n == a.name) return a;
    }
    throw std::runtime_error("no attr " + n);
  };
  auto d = Zel::make<Derived>("d");
  // Found in Derived's table although Root declares it. Values arrive in text form: strings in
  // quotes, booleans as True.
  find("count").set(d.ptr(), "42");
  find("label").set(d.ptr(), "'hi there'");
  find("extra").set(d.ptr(), "True");
  EXPECT_EQ(d->count(), 42);
  EXPECT_EQ(d->label(), "hi there");
  EXPECT_TRUE(d->extra());
  EXPECT_EQ(find("label").get(d.ptr()), "'hi there'");
  // The text must be a number to its end; a valid prefix such as 42 is not enough.
  EXPECT_THROW(find("count").set(d.ptr(), "42x"), Zel::DeserializeException);
}

}  // namespace

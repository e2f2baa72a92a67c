#pragma once
// Small state machines of the tests' own, and an owner that creates them.

#include <functional>

#include "platform/zel/ModelTestTypes.h"
#include "zel/StateMachine.h"

namespace ZelTest {

// Where a machine tells what it did (not a notifier: a raw input read as the
// text of its address).
struct Sink {
  int initialized = 0;
  int marks = 0;
  std::function<void()> onMark;
};

#define ZELTEST_FOLLOWER_INPUTS(X)       \
  X(WATCHED, leaf, Leaf, ZelTest::Leaf)  \
  X(HANDLE, other, Other, ZelTest::Leaf) \
  X(VALUE, level, Level, uint32_t)       \
  X(RAW, sink, Sink, ZelTest::Sink)

// Follows one leaf's mark and counts into its sink.
class Follower : public Zel::StateMachine {
  ZEL_STATE_MACHINE(Follower, "ZelTest::Follower", ZELTEST_FOLLOWER_INPUTS)
  void handleInitialized() {
    if (sink()) ++sink()->initialized;
  }
  void handleMark() {
    if (!sink()) return;
    ++sink()->marks;
    if (sink()->onMark) sink()->onMark();
  }
  // Re-points the leaf's watcher.
  void leafIs(const Zel::Ptr<Leaf>& leaf) {
    if (leaf_) leaf_->notifierIs(leaf);
  }

 private:
  Follower() = default;
  class ZelLeaf : public Zel::Watcher<Leaf, Follower> {
   public:
    using Watcher::Watcher;
    void onMark() override {
      if (Follower* f = liveOwner()) f->handleMark();
    }

   protected:
    void onNotifierIs() override { owner()->handleMark(); }
  };
};

#define ZELTEST_KEYED_INPUTS(X)        \
  X(HANDLE, leaf, Leaf, ZelTest::Leaf) \
  X(KEY, id, Id, uint32_t)             \
  X(VALUE, weight, Weight, int32_t)

// A machine kept under a key; the key sits between its inputs.
class KeyedFollower : public Zel::StateMachine {
  ZEL_KEYED_STATE_MACHINE(KeyedFollower, "ZelTest::KeyedFollower", ZELTEST_KEYED_INPUTS)

 private:
  KeyedFollower() = default;
};

#define ZELTEST_HOLDER_ATTRS(X)                     \
  X(OWNEDSM, follower, Follower, ZelTest::Follower) \
  X(KEYEDSM, keyed, Keyed, uint32_t, ZelTest::KeyedFollower)

class Holder : public Zel::Entity {
  ZEL_MODEL_CLASS(Holder, Zel::Entity, "ZelTest::Holder", ZELTEST_HOLDER_ATTRS)
  explicit Holder(const Zel::Name& name) : Zel::Entity(name) {}
};

}  // namespace ZelTest

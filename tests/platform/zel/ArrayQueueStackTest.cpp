/*
 * Checks a ring of six slots that serves as queue and as stack. contents() shows the values from
 * head to tail, slots() the storage by index; comparing both tells wrapping apart from clearing.
 * Many tests start from ringAtThree(), whose values end at the last slot, so the next append wraps
 * to slot 0. The version counter must rise by one for each change and stay put when a call is
 * refused or finds nothing to do.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "zel/ArrayQueueStack.h"

namespace {

using Ring = Zel::ArrayQueueStack<uint32_t, 6>;

std::vector<uint32_t> contents(const Ring& q) { return std::vector<uint32_t>(q.begin(), q.end()); }

// Reads through value(), which also answers for slots outside the queue; at() would throw there.
std::vector<uint32_t> slots(const Ring& q) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < Ring::capacity(); ++i) out.push_back(q.value(i));
  return out;
}

// A ring whose values 30, 40, 50 lie in slots 3, 4, 5, head at 3.
Ring ringAtThree() {
  Ring q;
  // Six values fill slots 0 to 5, then three dequeues clear slots 0 to 2 and leave the head at 3.
  for (uint32_t v : {1u, 2u, 3u, 30u, 40u, 50u}) q.enq(v);
  for (int i = 0; i < 3; ++i) q.deq();
  return q;
}

// Passes only if op throws a RangeException with exactly this text; returning normally counts as a
// failure.
void expectRangeError(const std::function<void()>& op, const std::string& text) {
  try {
    op();
    ADD_FAILURE() << "expected \"" << text << "\"";
  } catch (const Zel::RangeException& e) {
    EXPECT_EQ(e.what(), text);
  }
}

TEST(ArrayQueueStackTest, QueueWrapsAroundInFifoOrderAndClearsLeftSlots) {
  Ring q;
  for (uint32_t v = 1; v <= 5; ++v) q.enq(v);
  EXPECT_EQ(q.deq(), 1u);
  EXPECT_EQ(q.deq(), 2u);
  // Two slots at the front are free by now; this value still goes to slot 5, the last one.
  q.enq(6);
  q.enq(7);  // slot 0
  q.enq(8);  // slot 1
  EXPECT_TRUE(q.full());
  EXPECT_EQ(q.head(), 2u);
  EXPECT_EQ(contents(q), (std::vector<uint32_t>{3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(slots(q), (std::vector<uint32_t>{7, 8, 3, 4, 5, 6}));
  // The fifth value from head 2 lies in slot (2 + 4) mod 6 = 0.
  EXPECT_EQ(std::next(q.begin(), 4).index(), 0u);
  std::vector<uint32_t> out;
  while (!q.empty()) out.push_back(q.deq());
  EXPECT_EQ(out, (std::vector<uint32_t>{3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(slots(q), std::vector<uint32_t>(6, 0));
  // Six dequeues from head 2 lead once round the ring and back to 2.
  EXPECT_EQ(q.head(), 2u);
  EXPECT_EQ(q.version(), 16u);  // 8 enqueues and 8 dequeues
}

TEST(ArrayQueueStackTest, EmptyRingDequeuesZeroWithoutChange) {
  Ring q = ringAtThree();
  q.delAll();
  // Taken after delAll(), so the three calls below must add nothing to it.
  const uint64_t version = q.version();
  EXPECT_EQ(q.deq(), 0u);
  EXPECT_EQ(q.popBack(), 0u);
  EXPECT_EQ(q.del(q.head()), 0u);
  EXPECT_EQ(q.version(), version);
  EXPECT_EQ(q.head(), 0u);  // the head moved past slot 5
  EXPECT_EQ(q.count(), 0u);
}

TEST(ArrayQueueStackTest, FullRingRefusesMoreAndKeepsHeadCountAndVersion) {
  Ring q = ringAtThree();
  for (uint32_t v : {60u, 70u, 80u}) q.enq(v);
  const uint64_t version = q.version();
  expectRangeError([&] { q.enq(90); }, "ArrayQueueStack full");
  expectRangeError([&] { q.push(90); }, "ArrayQueueStack full");
  EXPECT_EQ(q.head(), 3u);
  EXPECT_EQ(q.count(), 6u);
  EXPECT_EQ(q.version(), version);
  EXPECT_EQ(contents(q), (std::vector<uint32_t>{30, 40, 50, 60, 70, 80}));
  // Every slot of a full ring is inside it: valueIs overwrites.
  q.valueIs(2, 99);
  // With the head at 3 the last of six values lies in slot (3 + 5) mod 6 = 2, so the overwrite
  // shows at the back.
  EXPECT_EQ(q.back(), 99u);
}

TEST(ArrayQueueStackTest, ValueIsOverwritesAppendsPrependsOrRefuses) {
  // Index and expected outcome of one valueIs() call on a fresh ringAtThree(), with slots 3 to 5
  // in use.
  struct Case {
    size_t index;
    std::vector<uint32_t> contents;  // empty: refused with "outside of queue"
    size_t head;
    uint64_t versionDelta;
  };
  const std::vector<Case> cases = {
      {4, {30, 9, 50}, 3, 1},      // inside: overwrite
      {0, {30, 40, 50, 9}, 3, 1},  // the slot after the tail: append
      {2, {9, 30, 40, 50}, 2, 1},  // the slot before the head: prepend
      {1, {}, 3, 0},               // neither
      {6, {}, 3, 0},               // beyond the ring
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("index " + std::to_string(c.index));
    Ring q = ringAtThree();
    const uint64_t version = q.version();
    if (c.contents.empty()) {
      expectRangeError([&] { q.valueIs(c.index, 9); }, "outside of queue");
      EXPECT_EQ(contents(q), (std::vector<uint32_t>{30, 40, 50}));
    } else {
      q.valueIs(c.index, 9);
      EXPECT_EQ(contents(q), c.contents);
    }
    EXPECT_EQ(q.head(), c.head);
    EXPECT_EQ(q.version(), version + c.versionDelta);
  }
  Ring empty;
  // An empty ring has no neighbours to respect: the value starts the queue at the given slot and
  // the head moves there.
  empty.valueIs(4, 7);
  EXPECT_EQ(empty.head(), 4u);
  EXPECT_EQ(contents(empty), std::vector<uint32_t>{7});
  EXPECT_EQ(empty.version(), 1u);
}

TEST(ArrayQueueStackTest, DelAtEndsShrinksAndInsideOnlyClears) {
  // As above, but for del(): result is the value returned, which is 0 for a slot outside the queue
  // rather than an exception.
  struct Case {
    size_t index;
    uint32_t result;
    std::vector<uint32_t> contents;
    size_t head;
    uint64_t versionDelta;
  };
  const std::vector<Case> cases = {
      {3, 30, {40, 50}, 4, 1},     // head: as deq
      {5, 50, {30, 40}, 3, 1},     // tail: drops the last
      {4, 40, {30, 0, 50}, 3, 1},  // inside: cleared, count kept
      {1, 0, {30, 40, 50}, 3, 0},  // outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("index " + std::to_string(c.index));
    Ring q = ringAtThree();
    const uint64_t version = q.version();
    EXPECT_EQ(q.del(c.index), c.result);
    EXPECT_EQ(contents(q), c.contents);
    EXPECT_EQ(q.head(), c.head);
    EXPECT_EQ(q.version(), version + c.versionDelta);
  }
  Ring q = ringAtThree();
  q.del(4);
  const uint64_t version = q.version();
  // Goes through the iterator overload; the second position is slot 4, cleared just before.
  EXPECT_EQ(q.del(std::next(q.begin())), 0u);  // clearing a cleared slot is no change
  EXPECT_EQ(q.version(), version);
  // The cleared slot still belongs to the queue, so at() returns 0 there but throws for slot 1.
  EXPECT_EQ(q.at(4), 0u);
  expectRangeError([&] { q.at(1); }, "outside of queue");
}

TEST(ArrayQueueStackTest, DelAllEmptiesHeadFirstAndStackEndPushesBeforeHead) {
  Ring q = ringAtThree();
  const uint64_t version = q.version();
  q.delAll();
  EXPECT_TRUE(q.empty());
  // Three values are removed and each removal counts as one change.
  EXPECT_EQ(q.version(), version + 3);
  EXPECT_EQ(slots(q), std::vector<uint32_t>(6, 0));

  Ring s;
  s.push(1);  // wraps to slot 5
  s.push(2);
  // push() has filled slots 5 and 4, so the tail is slot 5 and this value wraps to slot 0.
  s.enq(3);
  EXPECT_EQ(s.head(), 4u);
  EXPECT_EQ(contents(s), (std::vector<uint32_t>{2, 1, 3}));
  EXPECT_EQ(s.pop(), 2u);
  EXPECT_EQ(s.popBack(), 3u);
  // One value is left, so front and back are the same slot.
  EXPECT_EQ(s.front(), 1u);
  EXPECT_EQ(s.back(), 1u);
}

}  // namespace

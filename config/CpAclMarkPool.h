#pragma once
// The control-plane mark pool of one ACL type.
//
// Marks: 257 is the fixed mark of "default-eth-port-cp-acl" (and the default
// mark of an Ethernet port without a control-plane ACL), 258 that of
// "default-mgmt-port-cp-acl", 259 is never handed out, 260 to 12548 are the
// 12289 dynamic marks. The pool holds the dynamic marks not in use in a
// first-in-first-out ring of exactly 12289 slots (so it always has room for
// every dynamic mark) and, in `usedCpAclMark`, every mark the control-plane
// status held when the pool was built (fixed marks included; written only by
// syncCpAclMarks).
//
// Promises: enqueue and dequeue take constant time and allocate nothing; a
// released mark queues behind every mark that was free before it; an empty
// queue dequeues 0, which is no valid mark. `release` takes back only
// dynamic marks, so neither 0 nor a fixed mark ever enters the queue.
//
// Single-threaded: the owning state machine's activity loop.

#include <cstdint>

#include "config/Marker.h"
#include "zel/ArrayQueueStack.h"
#include "zel/HashMap.h"
#include "zel/Ptr.h"

namespace Acl {
class CpAclTypeStatus;
}

namespace Vantor {

class CpAclMarkPool {
 public:
  static constexpr uint32_t kDefaultEthPortMark = 257;
  static constexpr uint32_t kDefaultMgmtPortMark = 258;
  // Marks at or below this one list their port under "default-eth-port-cp-acl".
  static constexpr uint32_t kHighestDefaultMark = 259;
  static constexpr uint32_t kFirstDynamicMark = 260;
  static constexpr uint32_t kLastDynamicMark = 12548;
  static constexpr size_t kDynamicMarks = kLastDynamicMark - kFirstDynamicMark + 1;
  static_assert(kDynamicMarks == Marker::max + 1);

  using Queue = Zel::ArrayQueueStack<uint32_t, kDynamicMarks>;
  using UsedMap = Zel::HashMap<uint32_t, bool>;

  static bool isDynamic(uint32_t mark) {
    return mark >= kFirstDynamicMark && mark <= kLastDynamicMark;
  }

  // Records the marks of every stored ACL status as used, then queues every
  // dynamic mark not used, ascending. Clears neither first.
  void syncCpAclMarks(const Acl::CpAclTypeStatus* cpStatus);

  // The queue's generated operations.
  void freeCpAclMarkEnq(uint32_t mark) { free_.enq(mark); }
  uint32_t freeCpAclMarkDeq() { return free_.deq(); }
  void freeCpAclMarkIs(const Marker& index, uint32_t mark) { free_.valueIs(index.value(), mark); }
  uint32_t freeCpAclMarkDel(const Marker& index) { return free_.del(index.value()); }
  void freeCpAclMarkDelAll() {
    while (!free_.empty()) free_.deq();
  }
  uint32_t freeCpAclMark(const Marker& index) const { return free_.value(index.value()); }
  const Queue& freeCpAclMarkQueue() const { return free_; }

  void usedCpAclMarkIs(uint32_t mark, bool used) { used_.insert_or_assign(mark, used); }
  bool usedCpAclMarkDel(uint32_t mark) {
    auto old = used_.erase(mark);
    return old ? *old : false;
  }
  void usedCpAclMarkDelAll() { used_.clear(); }
  bool usedCpAclMark(uint32_t mark) const {
    const bool* v = used_.lookup(mark);
    return v ? *v : false;
  }
  const UsedMap& usedCpAclMarkMap() const { return used_; }

  // Gives a released mark back through freeCpAclMarkEnq: only a dynamic
  // mark; a full queue raises "ArrayQueueStack full" and keeps what it holds.
  void release(uint32_t mark);

 private:
  UsedMap used_;
  Queue free_;
};

}  // namespace Vantor

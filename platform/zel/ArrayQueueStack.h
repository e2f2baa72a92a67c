#pragma once
// Zel::ArrayQueueStack: a fixed-capacity ring, queue at one end, stack at
// the other.
//
// The ring holds N slots and its metadata: the head (the slot of the first
// queued value), the count of queued values and a version that every change
// raises by one. The k-th value (k from 0) lies in slot (head + k) mod N;
// slots outside the occupied range hold T{}. Values are addressed by slot
// index. Nothing allocates: the slots live inside the object.
//
//   enq(v)          appends at the tail; a full ring raises "ArrayQueueStack
//                   full" and changes nothing.
//   deq()           removes and returns the head value; T{} on an empty ring.
//   valueIs(i, v)   overwrites a slot inside the range; on an empty ring
//                   starts the ring at i; at the slot after the tail appends;
//                   at the slot before the head prepends; any other slot
//                   raises "outside of queue".
//   del(i)          at the head as deq(); at the tail removes the last value;
//                   inside the range clears the slot and keeps the count (the
//                   version moves only when the slot held a value other than
//                   T{}); elsewhere returns T{}.
//   value(i)        the slot's value (T{} outside the range, where every
//                   slot holds T{}); at(i) raises "outside of queue" there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "zel/Exception.h"

namespace Zel {

template <class T, size_t N>
class ArrayQueueStack {
  static_assert(N > 0, "an ArrayQueueStack needs at least one slot");

 public:
  // Visits the queued values head first; index() is the slot of the value.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    const T& operator*() const { return q_->slots_[index()]; }
    const T* operator->() const { return &**this; }
    const_iterator& operator++() {
      ++k_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator t = *this;
      ++k_;
      return t;
    }
    bool operator==(const const_iterator& o) const { return q_ == o.q_ && k_ == o.k_; }
    size_t index() const { return (q_->head_ + k_) % N; }

   private:
    friend class ArrayQueueStack;
    const_iterator(const ArrayQueueStack* q, size_t k) : q_(q), k_(k) {}
    const ArrayQueueStack* q_ = nullptr;
    size_t k_ = 0;
  };

  static constexpr size_t capacity() { return N; }
  size_t head() const { return head_; }
  size_t count() const { return count_; }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == N; }
  uint64_t version() const { return version_; }

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, count_); }

  bool inside(size_t index) const { return index < N && offset(index) < count_; }
  T value(size_t index) const { return index < N ? slots_[index] : T{}; }
  const T& at(size_t index) const {
    if (!inside(index)) throwRangeException("outside of queue");
    return slots_[index];
  }
  // The values at both ends (T{} on an empty ring).
  T front() const { return empty() ? T{} : slots_[head_]; }
  T back() const { return empty() ? T{} : slots_[tail()]; }

  void enq(const T& v) {
    if (full()) throwRangeException("ArrayQueueStack full");
    slots_[(head_ + count_) % N] = v;
    ++count_;
    ++version_;
  }

  T deq() {
    if (empty()) return T{};
    T v = std::exchange(slots_[head_], T{});
    head_ = (head_ + 1) % N;
    --count_;
    ++version_;
    return v;
  }

  // The stack end: prepends before the head.
  void push(const T& v) {
    if (full()) throwRangeException("ArrayQueueStack full");
    head_ = (head_ + N - 1) % N;
    slots_[head_] = v;
    ++count_;
    ++version_;
  }
  T pop() { return deq(); }

  // Removes and returns the last value (T{} on an empty ring).
  T popBack() {
    if (empty()) return T{};
    T v = std::exchange(slots_[tail()], T{});
    --count_;
    ++version_;
    return v;
  }

  void valueIs(size_t index, const T& v) {
    if (index >= N) throwRangeException("outside of queue");
    if (inside(index)) {
      slots_[index] = v;
      ++version_;
    } else if (empty()) {
      head_ = index;
      enq(v);
    } else if (index == (head_ + count_) % N) {
      enq(v);
    } else if (index == (head_ + N - 1) % N) {
      push(v);
    } else {
      throwRangeException("outside of queue");
    }
  }

  T del(size_t index) {
    if (!inside(index)) return T{};
    if (index == head_) return deq();
    if (index == tail()) return popBack();
    T v = std::exchange(slots_[index], T{});
    if (!(v == T{})) ++version_;
    return v;
  }
  T del(const_iterator it) { return it == end() ? T{} : del(it.index()); }

  // Removes every value, head first.
  void delAll() {
    while (!empty()) deq();
  }

 private:
  size_t offset(size_t index) const { return (index + N - head_) % N; }
  size_t tail() const { return (head_ + count_ - 1) % N; }

  std::array<T, N> slots_{};
  size_t head_ = 0;
  size_t count_ = 0;
  uint64_t version_ = 0;
};

}  // namespace Zel

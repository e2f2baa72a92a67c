#pragma once
// Zel::HashMap: the unordered keyed collection.
//
// Lookups are O(1). Iteration visits members in an unspecified order that is
// the same for the same history of inserts and removals (callers must not
// rely on any particular order). An iterator finds its place again after the
// member it stands on is removed: advancing it moves to the next member that
// is still there. Removed members leave a hole that is reused by compaction
// once holes outnumber members.

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zel {

template <class K, class V, class H = std::hash<K>>
class HashMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<const K, V>;

  template <bool Const>
  class IteratorT {
   public:
    using Map = std::conditional_t<Const, const HashMap, HashMap>;
    using Ref = std::conditional_t<Const, const std::pair<const K, V>&, std::pair<const K, V>&>;
    using Pointer = std::conditional_t<Const, const std::pair<const K, V>*, std::pair<const K, V>*>;
    using iterator_category = std::forward_iterator_tag;
    using difference_type = std::ptrdiff_t;
    using value_type = std::pair<const K, V>;
    using reference = Ref;
    using pointer = Pointer;

    IteratorT() = default;
    IteratorT(Map* m, size_t slot) : map_(m), slot_(slot), epoch_(m ? m->epoch_ : 0) { skip(); }
    template <bool C = Const, class = std::enable_if_t<C>>
    IteratorT(const IteratorT<false>& o) : map_(o.map_), slot_(o.slot_), epoch_(o.epoch_) {}

    Ref operator*() const { return *map_->slots_[slot()]; }
    Pointer operator->() const { return &*map_->slots_[slot()]; }
    IteratorT& operator++() {
      slot_ = slot() + 1;
      skip();
      return *this;
    }
    IteratorT operator++(int) {
      IteratorT t = *this;
      ++*this;
      return t;
    }
    bool operator==(const IteratorT& o) const {
      return atEnd() ? o.atEnd() : (!o.atEnd() && map_ == o.map_ && slot() == o.slot());
    }
    // True when the member this iterator stands on has been removed.
    bool removed() const { return !atEnd() && !map_->slots_[slot()]; }

   private:
    friend class HashMap;
    template <bool>
    friend class IteratorT;
    size_t slot() const { return slot_; }
    bool atEnd() const { return !map_ || slot_ >= map_->slots_.size(); }
    void skip() {
      if (!map_) return;
      while (slot_ < map_->slots_.size() && !map_->slots_[slot_]) ++slot_;
    }
    Map* map_ = nullptr;
    size_t slot_ = 0;
    size_t epoch_ = 0;
  };
  using iterator = IteratorT<false>;
  using const_iterator = IteratorT<true>;

  HashMap() = default;
  HashMap(const HashMap& o) {
    for (const auto& kv : o) insert_or_assign(kv.first, kv.second);
  }
  HashMap& operator=(const HashMap& o) {
    if (this != &o) {
      clear();
      for (const auto& kv : o) insert_or_assign(kv.first, kv.second);
    }
    return *this;
  }
  HashMap(HashMap&&) = default;
  HashMap& operator=(HashMap&&) = default;

  size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, slots_.size()); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, slots_.size()); }

  iterator find(const K& k) {
    auto it = index_.find(k);
    return it == index_.end() ? end() : iterator(this, it->second);
  }
  const_iterator find(const K& k) const {
    auto it = index_.find(k);
    return it == index_.end() ? end() : const_iterator(this, it->second);
  }
  bool contains(const K& k) const { return index_.count(k) != 0; }
  // The member's place in the iteration order (members iterate in
  // increasing place), or none; valid until the next insert or clear.
  std::optional<size_t> place(const K& k) const {
    auto it = index_.find(k);
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }
  size_t count(const K& k) const { return index_.count(k); }

  V* lookup(const K& k) {
    auto it = index_.find(k);
    return it == index_.end() ? nullptr : &slots_[it->second]->second;
  }
  const V* lookup(const K& k) const {
    auto it = index_.find(k);
    return it == index_.end() ? nullptr : &slots_[it->second]->second;
  }

  // Inserts or overwrites; returns the stored value and whether it is new.
  std::pair<V*, bool> insert_or_assign(const K& k, V v) {
    auto it = index_.find(k);
    if (it != index_.end()) {
      slots_[it->second]->second = std::move(v);
      return {&slots_[it->second]->second, false};
    }
    maybeCompact();
    slots_.emplace_back(std::in_place, k, std::move(v));
    index_.emplace(k, slots_.size() - 1);
    return {&slots_.back()->second, true};
  }
  V& operator[](const K& k) {
    V* v = lookup(k);
    return v ? *v : *insert_or_assign(k, V{}).first;
  }

  // Removes the member; returns its value when there was one.
  std::optional<V> erase(const K& k) {
    auto it = index_.find(k);
    if (it == index_.end()) return std::nullopt;
    size_t slot = it->second;
    index_.erase(it);
    std::optional<V> out(std::move(slots_[slot]->second));
    slots_[slot].reset();
    ++holes_;
    trimTail();
    return out;
  }
  void clear() {
    slots_.clear();
    index_.clear();
    holes_ = 0;
    ++epoch_;
  }

 private:
  void trimTail() {
    while (!slots_.empty() && !slots_.back()) {
      slots_.pop_back();
      --holes_;
    }
  }
  void maybeCompact() {
    if (holes_ < 32 || holes_ < index_.size()) return;
    std::vector<std::optional<value_type>> packed;
    packed.reserve(index_.size() + 1);
    for (auto& s : slots_) {
      if (!s) continue;
      index_[s->first] = packed.size();
      packed.emplace_back(std::in_place, s->first, std::move(s->second));
    }
    slots_.swap(packed);
    holes_ = 0;
    ++epoch_;
  }

  std::vector<std::optional<value_type>> slots_;
  std::unordered_map<K, size_t, H> index_;
  size_t holes_ = 0;
  size_t epoch_ = 0;
};

}  // namespace Zel

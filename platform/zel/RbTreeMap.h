#pragma once
// Zel::RbTreeMap: the ordered keyed collection (ascending key order).
//
// Iterators hold their key: when the member an iterator stands on is removed
// (or the map changes under it), advancing finds the next key in order.

#include <cstddef>
#include <map>
#include <optional>
#include <utility>

namespace Zel {

template <class K, class V, class Less = std::less<K>>
class RbTreeMap {
  using Tree = std::map<K, V, Less>;

 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<const K, V>;

  template <bool Const>
  class IteratorT {
   public:
    using Map = std::conditional_t<Const, const RbTreeMap, RbTreeMap>;
    using TreeIt =
        std::conditional_t<Const, typename Tree::const_iterator, typename Tree::iterator>;
    using Ref = std::conditional_t<Const, const std::pair<const K, V>&, std::pair<const K, V>&>;
    using iterator_category = std::forward_iterator_tag;
    using difference_type = std::ptrdiff_t;
    using value_type = std::pair<const K, V>;
    using reference = Ref;
    using pointer = std::conditional_t<Const, const std::pair<const K, V>*, std::pair<const K, V>*>;

    IteratorT() = default;
    IteratorT(Map* m, TreeIt it) : map_(m), it_(it), version_(m->version_) {
      if (it_ != m->tree_.end()) key_ = it_->first;
    }
    template <bool C = Const, class = std::enable_if_t<C>>
    IteratorT(const IteratorT<false>& o)
        : map_(o.map_), it_(o.it_), key_(o.key_), version_(o.version_) {}

    Ref operator*() const { return *resync(); }
    pointer operator->() const { return &*resync(); }
    IteratorT& operator++() {
      if (!map_ || !key_) return *this;
      if (version_ != map_->version_) {
        it_ = map_->tree_.upper_bound(*key_);
      } else {
        ++it_;
      }
      version_ = map_->version_;
      key_.reset();
      if (it_ != map_->tree_.end()) key_ = it_->first;
      return *this;
    }
    IteratorT operator++(int) {
      IteratorT t = *this;
      ++*this;
      return t;
    }
    bool operator==(const IteratorT& o) const {
      if (!key_ || !o.key_) return !key_ && !o.key_;
      return !Less()(*key_, *o.key_) && !Less()(*o.key_, *key_);
    }
    bool removed() const { return key_ && map_->tree_.find(*key_) == map_->tree_.end(); }

   private:
    friend class RbTreeMap;
    template <bool>
    friend class IteratorT;
    // After a change of the map the tree iterator may be stale: find the key
    // again (advancing still goes by the key, see operator++).
    TreeIt resync() const {
      if (version_ != map_->version_) it_ = map_->tree_.lower_bound(*key_);
      return it_;
    }
    Map* map_ = nullptr;
    mutable TreeIt it_{};
    mutable std::optional<K> key_;
    mutable size_t version_ = 0;
  };
  using iterator = IteratorT<false>;
  using const_iterator = IteratorT<true>;

  size_t size() const { return tree_.size(); }
  bool empty() const { return tree_.empty(); }
  iterator begin() { return iterator(this, tree_.begin()); }
  iterator end() { return iterator(this, tree_.end()); }
  const_iterator begin() const { return const_iterator(this, tree_.begin()); }
  const_iterator end() const { return const_iterator(this, tree_.end()); }
  iterator find(const K& k) { return iterator(this, tree_.find(k)); }
  const_iterator find(const K& k) const { return const_iterator(this, tree_.find(k)); }
  iterator lower_bound(const K& k) { return iterator(this, tree_.lower_bound(k)); }
  const_iterator lower_bound(const K& k) const {
    return const_iterator(this, tree_.lower_bound(k));
  }
  bool contains(const K& k) const { return tree_.count(k) != 0; }
  size_t count(const K& k) const { return tree_.count(k); }

  V* lookup(const K& k) {
    auto it = tree_.find(k);
    return it == tree_.end() ? nullptr : &it->second;
  }
  const V* lookup(const K& k) const {
    auto it = tree_.find(k);
    return it == tree_.end() ? nullptr : &it->second;
  }
  std::pair<V*, bool> insert_or_assign(const K& k, V v) {
    auto [it, inserted] = tree_.insert_or_assign(k, std::move(v));
    if (inserted) ++version_;
    return {&it->second, inserted};
  }
  V& operator[](const K& k) {
    V* v = lookup(k);
    return v ? *v : *insert_or_assign(k, V{}).first;
  }
  std::optional<V> erase(const K& k) {
    auto it = tree_.find(k);
    if (it == tree_.end()) return std::nullopt;
    std::optional<V> out(std::move(it->second));
    tree_.erase(it);
    ++version_;
    return out;
  }
  void clear() {
    tree_.clear();
    ++version_;
  }

 private:
  Tree tree_;
  size_t version_ = 0;
};

}  // namespace Zel

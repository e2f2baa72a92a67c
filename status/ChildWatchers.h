#pragma once
// The watchers an owner keeps on the members of a watched collection: one
// watcher W of a T per member, under the member's key, made, re-pointed and
// retired (zel/Watcher.h) as the collection changes.

#include <cstddef>
#include <optional>
#include <utility>

#include "zel/HashMap.h"
#include "zel/Ptr.h"
#include "zel/Watcher.h"

namespace Vantor {

template <class K, class W, class T>
class ChildWatchers {
 public:
  using Watched = T;
  using Map = Zel::HashMap<K, Zel::Ptr<W>>;

  const Map& map() const { return map_; }
  size_t size() const { return map_.size(); }
  W* find(const K& k) const {
    const Zel::Ptr<W>* w = map_.lookup(k);
    return w ? w->ptr() : nullptr;
  }
  Zel::PtrConst<Watched> watched(const K& k) const {
    W* w = find(k);
    return w ? w->notifier() : nullptr;
  }

  // Watches obj under k: a new watcher (made by make()), the existing one
  // re-pointed, or nothing when it already watches obj. The watcher takes
  // the owner's deletion mark.
  template <class Make>
  void is(const K& k, const Zel::PtrConst<Watched>& obj, bool ownerZombie, Make&& make) {
    if (Zel::Ptr<W>* cur = map_.lookup(k)) {
      Zel::Ptr<W> w = *cur;
      if (w->notifier().ptr() == obj.ptr()) return;
      w->notifierIs(obj);
      w->zelDoZombieReactors(ownerZombie);
      return;
    }
    Zel::Ptr<W> w = make();
    w->hasNotificationActiveIs(true);
    map_.insert_or_assign(k, w);
    w->zelDoZombieReactors(ownerZombie);
  }
  Zel::PtrConst<Watched> del(const K& k) {
    std::optional<Zel::Ptr<W>> old = map_.erase(k);
    if (!old) return nullptr;
    Zel::Ptr<W> w = std::move(*old);
    Zel::PtrConst<Watched> watchedObject = w->notifier();
    Zel::retireWatcher(*w);
    return watchedObject;
  }
  void delAll() {
    for (auto it = map_.begin(); it != map_.end();) {
      K k = it->first;
      ++it;
      del(k);
    }
  }
  // Creates or re-points a watcher per member of `members`, then drops the
  // watchers of keys no longer there.
  template <class Members, class Make>
  void reconcile(const Members& members, bool ownerZombie, Make&& make) {
    size_t present = 0;
    for (const auto& [k, member] : members) {
      if (!member) continue;
      ++present;
      is(k, member, ownerZombie, [&make, &m = member] { return make(m); });
    }
    // Every member has its watcher now: when there are no others, there is
    // nothing to drop, and the walk (a lookup of each key in `members`) is
    // spared. That is always so when the watchers are first made.
    if (map_.size() == present) return;
    for (auto it = map_.begin(); it != map_.end();) {
      K k = it->first;
      ++it;
      const auto* member = members.lookup(k);
      if (!member || !*member) del(k);
    }
  }
  void activeIs(bool on) {
    for (auto& [k, w] : map_) w->hasNotificationActiveIs(on);
  }
  void zombieIs(bool mark) {
    for (auto& [k, w] : map_) w->zelDoZombieReactors(mark);
  }
  // The owner going: each watcher is detached before it is retired, so
  // nothing it runs on the way reaches the owner.
  void detachAll() {
    for (auto& [k, w] : map_) {
      w->ownerIs(nullptr);
      Zel::retireWatcher(*w);
    }
    map_ = Map();
  }

 private:
  Map map_;
};

}  // namespace Vantor

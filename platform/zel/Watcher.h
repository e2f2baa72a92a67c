#pragma once
// The watchers a state machine keeps on the objects it follows.
//
// Zel::Watcher<T, Owner> is a T::NotifieeConst with a back pointer to its
// owner. It registers with the object given at construction; re-pointed at
// another object (notifierIs) while attached and not marked doomed, it runs
// onNotifierIs() once, where the owner replays what a change of that object
// means. A null object or the one already watched runs nothing. The class
// writes only its notifications:
//
//   class ZelMode : public Zel::Watcher<Redundancy::RedundancyStatus, SsoSm> {
//    public:
//     using Watcher::Watcher;
//     void onMode() override { if (SsoSm* sm = liveOwner()) sm->handleMode(); }
//    protected:
//     void onNotifierIs() override { owner()->handleMode(); }
//   };
//
// Zel::WatcherSlot<W> is where an owner holds one watcher: replacing the
// watcher, resetting the slot or destroying it retires the one held (marked
// doomed, detached from the owner, switched off), so that a watcher kept
// alive by a delivery in progress never reaches an owner that is gone.

#include "zel/Notifier.h"
#include "zel/Ptr.h"

namespace Zel {

template <class T, class Owner>
class Watcher : public T::NotifieeConst {
 public:
  using Watched = T;

  Watcher(const Ptr<T>& watched, Owner* owner) : owner_(owner) {
    T::NotifieeConst::notifierIs(watched);
    this->isRegisteredNotifieeIs(true);
  }
  ~Watcher() override {
    if (!this->zombie()) this->zelDoZombieReactors(true);
  }

  void notifierIs(const PtrConst<T>& watched) override {
    if (watched == this->notifier()) return;
    T::NotifieeConst::notifierIs(watched);
    if (watched && owner_ && !this->zombie()) onNotifierIs();
    this->isRegisteredNotifieeIs(true);
  }

  // The owner; null once detached.
  Owner* owner() const { return owner_; }
  void ownerIs(Owner* owner) { owner_ = owner; }
  // The owner when a notification may reach it: attached and not doomed.
  Owner* liveOwner() const { return owner_ && !this->zombie() ? owner_ : nullptr; }

 protected:
  // Called after a re-point at another non-null object; owner() is set.
  virtual void onNotifierIs() {}

 private:
  Owner* owner_;
};

// Marks a watcher doomed, detaches it from its owner and switches it off.
template <class W>
void retireWatcher(W& watcher) {
  watcher.zelDoZombieReactors(true);
  watcher.ownerIs(nullptr);
  watcher.hasNotificationActiveIs(false);
}

template <class W>
class WatcherSlot {
 public:
  WatcherSlot() = default;
  WatcherSlot(const WatcherSlot&) = delete;
  WatcherSlot& operator=(const WatcherSlot&) = delete;
  ~WatcherSlot() { reset(); }

  // Holds w in place of the watcher held, which is retired.
  WatcherSlot& operator=(const Ptr<W>& w) {
    if (w.ptr() == w_.ptr()) return *this;
    reset();
    w_ = w;
    return *this;
  }
  WatcherSlot& operator=(std::nullptr_t) {
    reset();
    return *this;
  }
  void reset() {
    if (!w_) return;
    Ptr<W> old = std::move(w_);
    w_ = nullptr;
    retireWatcher(*old);
  }

  W* operator->() const { return w_.ptr(); }
  W& operator*() const { return *w_; }
  explicit operator bool() const { return static_cast<bool>(w_); }
  const Ptr<W>& ptr() const { return w_; }
  // The object watched; null without a watcher.
  const Notifier* watched() const { return w_ ? w_->notifierBase() : nullptr; }

 private:
  Ptr<W> w_;
};

// Points a machine's single watcher at object: nothing when it already
// watches it, re-pointed (notifierIs) when it watches another, made by
// `make` when there is none; a null object retires it. A watcher kept or
// made takes the owner's doomed mark.
template <class W, class T, class Make>
void watcherSlotIs(WatcherSlot<W>& slot, const Ptr<T>& object, bool zombie, Make make) {
  if (slot && slot.watched() == object.ptr()) return;
  if (slot && object) {
    slot->notifierIs(object);
  } else if (object) {
    slot = make();
  } else {
    slot = nullptr;
    return;
  }
  slot->zelDoZombieReactors(zombie);
}

}  // namespace Zel

#pragma once
// Watched objects and their watchers.
//
// A Notifier is any model object that can be watched. A watcher (a
// NotifieeBase, in practice the generated NotifieeConst of the watched class)
// registers with one notifier at a time. When an attribute changes, the
// notifier delivers the attribute's notification synchronously, before the
// mutator returns, over a snapshot of its watcher list in registration order:
//  - only to watchers still registered with it whose notifications are active;
//  - each watcher is kept alive during its call (it may remove itself or
//    others); a watcher added during a delivery does not get that one;
//  - an exception thrown by a watcher goes to its onNotificationException(id)
//    and the other watchers still run.
// Everything runs on the activity loop's one thread: there are no locks.

#include <cstdint>
#include <vector>

#include "zel/Ptr.h"
#include "zel/String8.h"

namespace Zel {

using AttrId = uint32_t;

class NotifieeBase;
struct AttrAccess;

class Notifier : public PtrInterface {
 public:
  Notifier() = default;
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;
  ~Notifier() override;

  virtual const char* fwkType() const { return "Zel::Notifier"; }

  // The roots of the generated model glue (zel/Model.h).
  using NotifieeConst = NotifieeBase;
  enum : AttrId { zelAttrCount = 0 };
  static const std::vector<struct AttrAccess>& zelAttrAccess();
  // The generic attribute interface of the object's own class.
  virtual const std::vector<struct AttrAccess>& zelAttrs() const { return zelAttrAccess(); }
  size_t notifieeCount() const { return notifiees_.size(); }
  // How many notifications the object has delivered (or had to deliver, with
  // nobody watching): equal counts mean no attribute changed in between, so
  // a reader can keep what it derived from the object until the count moves.
  uint64_t changeCount() const { return changes_; }

  // Delivers one notification: `deliver(N*)` is called for every active,
  // registered watcher that is an N.
  template <class N, class F>
  void zelNotify(AttrId attrId, F&& deliver) const;

 protected:
  // A change made without a notification (a member stored by its silent
  // factory) still moves the count.
  void zelChangeNoted() const { ++changes_; }

 private:
  friend class NotifieeBase;
  void notifieeAdd(NotifieeBase* n) const;
  void notifieeRemove(NotifieeBase* n) const;

  mutable std::vector<NotifieeBase*> notifiees_;
  mutable uint64_t changes_ = 0;
};

class NotifieeBase : public PtrInterface {
 public:
  NotifieeBase() = default;
  NotifieeBase(const NotifieeBase&) = delete;
  NotifieeBase& operator=(const NotifieeBase&) = delete;
  ~NotifieeBase() override;

  const Notifier* notifierBase() const { return notifier_.ptr(); }

  bool hasNotificationActive() const { return active_; }
  virtual void hasNotificationActiveIs(bool active) { active_ = active; }

  bool isRegisteredNotifiee() const { return registered_; }
  void isRegisteredNotifieeIs(bool registered) { registered_ = registered; }

  // The deletion (zombie) mark. The default switches notifications off while
  // marked (when the watcher watches something) and stores the mark; watchers
  // with a close routine or child watchers override it.
  bool zombie() const { return zombie_; }
  virtual void zelDoZombieReactors(bool mark);

  // The key under which an owner keeps this watcher (empty when none).
  virtual String8 fwkKey() const { return String8(); }

  // A watcher's notification threw; called while the exception is being
  // handled. The default traces the id and the exception's text at level 0.
  virtual void onNotificationException(AttrId attrId);

 protected:
  // Unregisters from the current notifier and registers with n. Returns false
  // when n is the notifier already watched (nothing changes).
  bool notifierBaseIs(const PtrConst<Notifier>& n);
  void zombieIs(bool mark) { zombie_ = mark; }

 private:
  friend class Notifier;
  PtrConst<Notifier> notifier_;
  bool active_ = true;
  bool registered_ = false;
  bool zombie_ = false;
};

namespace detail {
void reportNotificationException(NotifieeBase* n, AttrId attrId);
}

template <class N, class F>
void Notifier::zelNotify(AttrId attrId, F&& deliver) const {
  ++changes_;
  if (notifiees_.empty()) return;
  // Snapshot with counted references; a small inline buffer keeps the common
  // case (a few watchers) free of allocation.
  constexpr size_t kInline = 4;
  Ptr<NotifieeBase> inlineBuf[kInline];
  std::vector<Ptr<NotifieeBase>> heapBuf;
  Ptr<NotifieeBase>* snap = inlineBuf;
  const size_t count = notifiees_.size();
  if (count > kInline) {
    heapBuf.assign(notifiees_.begin(), notifiees_.end());
    snap = heapBuf.data();
  } else {
    for (size_t i = 0; i < count; ++i) inlineBuf[i] = notifiees_[i];
  }
  for (size_t i = 0; i < count; ++i) {
    NotifieeBase* n = snap[i].ptr();
    if (n->notifier_.ptr() != this || !n->active_) continue;
    N* typed = dynamic_cast<N*>(n);
    if (!typed) continue;
    try {
      deliver(typed);
    } catch (...) {
      detail::reportNotificationException(n, attrId);
    }
  }
}

}  // namespace Zel

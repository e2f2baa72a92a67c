#include "zel/Notifier.h"

#include <algorithm>
#include <exception>

#include "zel/Model.h"
#include "zel/Trace.h"

namespace Zel {

const std::vector<AttrAccess>& Notifier::zelAttrAccess() {
  static const std::vector<AttrAccess> none;
  return none;
}

// Watchers hold counted references to what they watch, so a notifier that is
// destroyed has no watcher left.
Notifier::~Notifier() = default;

void Notifier::notifieeAdd(NotifieeBase* n) const { notifiees_.push_back(n); }

void Notifier::notifieeRemove(NotifieeBase* n) const {
  auto it = std::find(notifiees_.begin(), notifiees_.end(), n);
  if (it != notifiees_.end()) notifiees_.erase(it);
}

NotifieeBase::~NotifieeBase() {
  if (notifier_) notifier_->notifieeRemove(this);
}

bool NotifieeBase::notifierBaseIs(const PtrConst<Notifier>& n) {
  if (n.ptr() == notifier_.ptr()) return false;
  // Keep the old notifier alive until it has forgotten this watcher.
  PtrConst<Notifier> old = notifier_;
  if (old) old->notifieeRemove(this);
  notifier_ = n;
  if (n) n->notifieeAdd(this);
  return true;
}

void NotifieeBase::zelDoZombieReactors(bool mark) {
  if (mark == zombie_) return;
  if (notifier_) hasNotificationActiveIs(!mark);
  zombie_ = mark;
}

namespace {

// The text of the exception being handled; called only from inside a handler.
std::string currentExceptionText() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return "no exception";
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

}  // namespace

// Runs inside the delivery's handler, so the exception in flight is still
// there to be named: an id alone does not say what went wrong.
void NotifieeBase::onNotificationException(AttrId attrId) {
  ZEL_TRACE("Zel", 0, "Zel",
            "notification " << attrId << " raised an exception: " << currentExceptionText());
}

namespace detail {
void reportNotificationException(NotifieeBase* n, AttrId attrId) {
  try {
    n->onNotificationException(attrId);
  } catch (...) {
    // The report itself must not escape into the mutator either.
  }
}
}  // namespace detail

}  // namespace Zel

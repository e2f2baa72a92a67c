#include "zel/Clock.h"

#include <cmath>

#include "zel/ActivityManager.h"

namespace Zel {

namespace {
// Arming order across every watcher; a 64-bit count does not wrap.
uint64_t armCounter = 0;
}  // namespace

Clock::Clock(const Name& name) : Clock(name, activityManager()) {}

Clock::Clock(const Name& name, ActivityManager* manager) : Entity(name), manager_(manager) {}

Clock::NotifieeConst::NotifieeConst() : armSeq_(++armCounter) {}

Clock::NotifieeConst::~NotifieeConst() { unschedule(); }

void Clock::NotifieeConst::notifierIs(const PtrConst<Clock>& clock) {
  notifierBaseIs(clock);
  // Also when the clock is the same: the schedule then stays as it is.
  scheduleSync();
}

void Clock::NotifieeConst::timeMinIs(Seconds t) {
  // The schedule is ordered by time: a NaN would break that order.
  if (std::isnan(t)) throwRangeException("timeMin is not a number");
  // Take the old entry out under its old key before the key changes.
  unschedule();
  timeMin_ = t;
  armed_ = true;
  armSeq_ = ++armCounter;
  scheduleSync();
}

void Clock::NotifieeConst::hasNotificationActiveIs(bool active) {
  Entity::NotifieeConst::hasNotificationActiveIs(active);
  scheduleSync();
}

void Clock::NotifieeConst::scheduleSync() {
  const Clock* clock = notifier().ptr();
  ActivityManager* want = (armed_ && hasNotificationActive() && clock) ? clock->manager_ : nullptr;
  const ScheduleKey key{timeMin_, armSeq_};
  if (scheduledIn_ == want && (!want || scheduledKey_ == key)) return;
  unschedule();
  if (want) {
    want->clockSchedule(this, key);
    scheduledIn_ = want;
    scheduledKey_ = key;
  }
}

void Clock::NotifieeConst::unschedule() {
  if (!scheduledIn_) return;
  scheduledIn_->clockUnschedule(scheduledKey_);
  scheduledIn_ = nullptr;
}

}  // namespace Zel

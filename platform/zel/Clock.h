#pragma once
// Clocks: timed notifications of the activity loop.
//
// A Clock is watched by Clock::NotifieeConst watchers, and each watcher
// carries its own wake-up time, timeMin. A watcher is armed at its timeMin:
// on the first loop pass whose time (Zel::now()) has reached it, the loop
// disarms it and calls its onTime(). It fires again only when armed again
// with timeMinIs(t), which always arms, the same time included; a watcher
// re-armed inside onTime() for a time already reached fires on the next pass,
// never twice in one pass. A new watcher starts armed at 0.0, so it fires on
// the first pass after it is registered with a clock.
//
// A watcher is scheduled with the activity manager of its clock only while it
// is armed, registered with a clock and its notifications are active;
// switching notifications off keeps the arming, and switching them on again
// schedules it as it was. Due watchers fire in order of (timeMin, arming
// order). Scheduling costs O(log n) in the number of armed watchers.

#include <cstdint>
#include <utility>

#include "zel/Entity.h"
#include "zel/Time.h"

namespace Zel {

class ActivityManager;

class Clock : public Entity {
 public:
  using ZelSelf = Clock;
  using ZelBase = Entity;
  static constexpr const char* zelTypeName = "Zel::Clock";
  const char* fwkType() const override { return zelTypeName; }
  enum ZelAttrIds : AttrId { zelAttrFirst = Entity::zelAttrCount, timeAttrId, zelAttrCount };

  // A clock of the process's activity manager.
  explicit Clock(const Name& name);
  // A clock whose watchers the given manager fires (null: they never fire).
  Clock(const Name& name, ActivityManager* manager);

  ActivityManager* manager() const { return manager_; }

  class NotifieeConst : public Entity::NotifieeConst {
   public:
    NotifieeConst();
    ~NotifieeConst() override;

    PtrConst<Clock> notifier() const {
      return PtrConst<Clock>(static_cast<const Clock*>(notifierBase()));
    }
    // Registers with the clock, keeping the watcher's arming.
    virtual void notifierIs(const PtrConst<Clock>& clock);
    virtual void onTime() {}

    Seconds timeMin() const { return timeMin_; }
    // Arms the watcher for time t (see the header comment); a NaN raises a
    // range exception and changes nothing.
    void timeMinIs(Seconds t);
    // Armed and not yet fired.
    bool timeArmed() const { return armed_; }

    void hasNotificationActiveIs(bool active) override;

    using ScheduleKey = std::pair<Seconds, uint64_t>;

   private:
    friend class ActivityManager;
    void scheduleSync();
    void unschedule();

    Seconds timeMin_ = 0.0;
    bool armed_ = true;
    uint64_t armSeq_;  // the arming order; ties of timeMin fire in it
    ActivityManager* scheduledIn_ = nullptr;
    ScheduleKey scheduledKey_{};
  };

 private:
  friend class ActivityManager;
  ActivityManager* manager_;
};

}  // namespace Zel

#pragma once
// The retry of one programmer's rule set after a text the kernel did not
// apply (refused, or of unknown outcome).
//
// Each programmer has its own, so that a VRF and family whose last text
// failed is written again while the others are left alone. The first retry
// comes kFirstDelay after the failure; every retry that fails again waits
// twice as long as the one before, up to kMaxDelay, until a whole rule set
// applies (succeeded), which disarms the timer and starts the back-off from
// kFirstDelay again. A failure while a retry is already due leaves it as it
// is: failures in a row never push the retry later.
//
// The timer is a watcher of the activity loop's clock; the retry runs on the
// loop as one of its passes. Single-threaded.

#include <functional>

#include "zel/Clock.h"
#include "zel/Time.h"
#include "zel/Watcher.h"

namespace Vantor {

class RetryTimer {
 public:
  static constexpr Zel::Seconds kFirstDelay = 0.5;
  static constexpr Zel::Seconds kMaxDelay = 30.0;

  // `onRetry` is called when a retry is due; it must not destroy the timer.
  explicit RetryTimer(std::function<void()> onRetry);
  ~RetryTimer();
  RetryTimer(const RetryTimer&) = delete;
  RetryTimer& operator=(const RetryTimer&) = delete;

  // A text was not applied: a retry is due after the current delay (unless
  // one is due already), and the delay after it doubles.
  void failed();
  // A whole rule set applied: no retry is due, the next failure waits
  // kFirstDelay again.
  void succeeded();

  bool armed() const;
  // When the retry is due; 0 when none is.
  Zel::Seconds dueAt() const;
  // The delay the next failure waits.
  Zel::Seconds delay() const { return delay_; }
  // The retries run since the last success.
  unsigned retries() const { return retries_; }

 private:
  class ZelClock : public Zel::Watcher<Zel::Clock, RetryTimer> {
   public:
    using Watcher::Watcher;
    void onTime() override;
  };
  void handleClock();

  std::function<void()> onRetry_;
  Zel::WatcherSlot<ZelClock> clock_;
  Zel::Seconds delay_ = kFirstDelay;
  unsigned retries_ = 0;
};

}  // namespace Vantor

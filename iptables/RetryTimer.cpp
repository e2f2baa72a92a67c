#include "iptables/RetryTimer.h"

#include <algorithm>
#include <cmath>

#include "zel/ActivityFacility.h"

namespace Vantor {

RetryTimer::RetryTimer(std::function<void()> onRetry) : onRetry_(std::move(onRetry)) {}

RetryTimer::~RetryTimer() { clock_ = nullptr; }

void RetryTimer::failed() {
  if (armed()) return;
  if (!clock_) {
    Zel::Ptr<ZelClock> w = Zel::make<ZelClock>(Zel::ActivityFacility::clock(), this);
    clock_ = w;
  }
  // A new watcher starts armed at once: this arming replaces it.
  clock_->timeMinIs(Zel::now() + delay_);
  delay_ = std::min(2 * delay_, kMaxDelay);
}

void RetryTimer::succeeded() {
  // The watcher is not armed again until the next failure.
  if (clock_) clock_->timeMinIs(HUGE_VAL);
  delay_ = kFirstDelay;
  retries_ = 0;
}

bool RetryTimer::armed() const {
  return clock_ && clock_->timeArmed() && clock_->timeMin() != HUGE_VAL;
}

Zel::Seconds RetryTimer::dueAt() const { return armed() ? clock_->timeMin() : 0.0; }

void RetryTimer::handleClock() {
  ++retries_;
  onRetry_();
}

void RetryTimer::ZelClock::onTime() {
  if (RetryTimer* timer = liveOwner()) timer->handleClock();
}

}  // namespace Vantor

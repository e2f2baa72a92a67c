#include "zel/ActivityManager.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "zel/Deferred.h"
#include "zel/FileDescriptor.h"
#include "zel/Trace.h"

namespace Zel {

namespace {
// Events taken from the kernel per pass; descriptors still readable beyond
// that are reported on the next pass.
constexpr size_t kEventsPerPass = 256;
}  // namespace

ActivityManager::ActivityManager() : events_(kEventsPerPass) {
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  if (epollFd_ < 0) {
    const int err = errno;
    ZEL_TRACE("Zel", 0, "Zel", "epoll_create1 failed: " << strerror(err));
  }
  clock_ = make<Clock>(Name("clock"), this);
}

ActivityManager::~ActivityManager() {
  // Whatever outlives the manager must not reach back into it.
  for (auto& [id, fd] : descriptors_) {
    fd->manager_ = nullptr;
    fd->registration_ = 0;
    fd->registeredDescriptor_ = -1;
  }
  for (auto& [key, watcher] : schedule_) watcher->scheduledIn_ = nullptr;
  clock_->manager_ = nullptr;
  if (epollFd_ >= 0) close(epollFd_);
}

void ActivityManager::clockSchedule(Clock::NotifieeConst* watcher, const ScheduleKey& key) {
  const bool inserted = schedule_.emplace(key, watcher).second;
  ZEL_ASSERT(inserted);
}

void ActivityManager::clockUnschedule(const ScheduleKey& key) {
  const size_t erased = schedule_.erase(key);
  ZEL_ASSERT(erased == 1);
}

void ActivityManager::runOnce(Seconds maxWaitSeconds) {
  runDeferredCalls();
  fireDueClocks();
  pollDescriptors(waitMilliseconds(maxWaitSeconds));
}

void ActivityManager::run() {
  stopRequested_ = false;
  running_ = true;
  while (!stopRequested_) runOnce(-1.0);
  running_ = false;
  stopRequested_ = false;
}

void ActivityManager::fireDueClocks() {
  const Seconds t = now();
  // Take every due watcher out first: what onTime() arms now, even for a time
  // already reached, belongs to the next pass, so a pass always ends.
  std::vector<std::pair<Ptr<Clock::NotifieeConst>, uint64_t>> due;
  while (!schedule_.empty() && schedule_.begin()->first.first <= t) {
    auto it = schedule_.begin();
    Clock::NotifieeConst* w = it->second;
    w->scheduledIn_ = nullptr;
    w->armed_ = false;
    due.emplace_back(w, w->armSeq_);
    schedule_.erase(it);
  }
  for (auto& [w, seq] : due) {
    // An earlier onTime() may have re-armed, silenced or moved this watcher:
    // it then follows its new state.
    if (w->armSeq_ != seq || w->armed_ || !w->hasNotificationActive() || !w->notifierBase()) {
      continue;
    }
    try {
      w->onTime();
    } catch (...) {
      detail::reportNotificationException(w.ptr(), Clock::timeAttrId);
    }
  }
}

int ActivityManager::waitMilliseconds(Seconds maxWaitSeconds) const {
  if (timeIsManual() || deferredCallsPending()) return 0;
  Seconds wait = maxWaitSeconds;
  if (!schedule_.empty()) {
    const Seconds untilNext = std::max(0.0, schedule_.begin()->first.first - now());
    wait = wait < 0 ? untilNext : std::min(wait, untilNext);
  }
  if (wait < 0) return -1;
  // Round up: waking before the clock is due would only spin to it.
  const double ms = std::ceil(wait * 1000.0);
  return ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

void ActivityManager::pollDescriptors(int timeoutMs) {
  if (epollFd_ < 0) {
    if (timeoutMs != 0) poll(nullptr, 0, timeoutMs);
    return;
  }
  const int n = epoll_wait(epollFd_, events_.data(), static_cast<int>(events_.size()), timeoutMs);
  if (n < 0) {
    const int err = errno;
    if (err != EINTR) ZEL_TRACE("Zel", 0, "Zel", "epoll_wait failed: " << strerror(err));
    return;
  }
  std::vector<std::pair<Ptr<FileDescriptor>, uint64_t>> ready;
  ready.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const uint64_t id = events_[static_cast<size_t>(i)].data.u64;
    auto it = descriptors_.find(id);
    if (it != descriptors_.end()) ready.emplace_back(it->second, id);
  }
  for (auto& [fd, id] : ready) {
    // A handler before this one may have switched it off or replaced it.
    if (fd->registration_ != id) continue;
    fd->readableCountIs(fd->readableCount() + 1);
  }
}

uint64_t ActivityManager::descriptorAdd(FileDescriptor* fd, int descriptor) {
  if (epollFd_ < 0) return 0;
  const uint64_t id = nextRegistration_++;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = id;
  if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, descriptor, &ev) < 0) {
    const int err = errno;
    ZEL_TRACE(
        "Zel", 0, "Zel",
        "cannot watch descriptor " << descriptor << " of " << fd->name() << ": " << strerror(err));
    return 0;
  }
  descriptors_[id] = fd;
  // A previous holder of this number had its file closed (the add would have
  // failed otherwise): its entry is gone from the kernel, and its later
  // removal must leave this one alone.
  byDescriptor_[descriptor] = id;
  return id;
}

void ActivityManager::descriptorRemove(uint64_t registration, int descriptor) {
  descriptors_.erase(registration);
  auto it = byDescriptor_.find(descriptor);
  if (it == byDescriptor_.end() || it->second != registration) return;
  byDescriptor_.erase(it);
  if (epoll_ctl(epollFd_, EPOLL_CTL_DEL, descriptor, nullptr) < 0) {
    const int err = errno;
    // Closing a descriptor before handing -1 over is the normal order of
    // release; the kernel has then dropped the entry already.
    if (err != EBADF && err != ENOENT) {
      ZEL_TRACE("Zel", 0, "Zel",
                "cannot stop watching descriptor " << descriptor << ": " << strerror(err));
    }
  }
}

ActivityManager* activityManager() {
  static ActivityManager manager;
  return &manager;
}

}  // namespace Zel

#pragma once
// The activity loop.
//
// One ActivityManager runs the process's activities on its one thread: the
// armed clock watchers (zel/Clock.h) and the readable descriptors
// (zel/FileDescriptor.h). Each pass (runOnce):
//  1. fires every clock watcher whose timeMin has been reached when the pass
//     starts, in (timeMin, arming) order; watchers armed during this step
//     wait for the next pass;
//  2. waits with epoll for readable descriptors, at most until the next
//     clock watcher is due and at most the given time; with a hand-driven
//     time source (TestTimeSource) it does not wait at all;
//  3. delivers one readable notification to every descriptor reported
//     readable (level-triggered: on every pass while it stays readable).
// run() repeats passes until stop(). Nothing is locked: every call comes
// from the loop's thread. Calls deferred with Zel::deferCall run at the start
// of each pass, before the clocks.
//
// The manager tracks watchers and descriptors by plain pointer; each removes
// itself when it goes away, and a manager that goes first detaches them.

#include <sys/epoll.h>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "zel/Clock.h"
#include "zel/Time.h"

namespace Zel {

class FileDescriptor;

class ActivityManager {
 public:
  ActivityManager();
  ActivityManager(const ActivityManager&) = delete;
  ActivityManager& operator=(const ActivityManager&) = delete;
  ~ActivityManager();

  // The loop always waits with epoll; the setting is kept for callers that
  // ask for it.
  bool useEpoll() const { return useEpoll_; }
  void useEpollIs(bool use) { useEpoll_ = use; }

  // The loop's own clock, shared by everything that times on this loop.
  const Ptr<Clock>& clock() const { return clock_; }

  // One pass. A negative maxWaitSeconds waits without limit (until a
  // descriptor is readable or the next clock watcher is due).
  void runOnce(Seconds maxWaitSeconds);
  // Passes until stop() is called from one of the activities.
  void run();
  // Ends the current run() after the pass in progress.
  void stop() { stopRequested_ = true; }
  bool running() const { return running_; }

  // Armed clock watchers and descriptors watched for reading.
  size_t clockWatcherCount() const { return schedule_.size(); }
  size_t descriptorCount() const { return descriptors_.size(); }

 private:
  friend class Clock::NotifieeConst;
  friend class FileDescriptor;
  using ScheduleKey = Clock::NotifieeConst::ScheduleKey;

  void clockSchedule(Clock::NotifieeConst* watcher, const ScheduleKey& key);
  void clockUnschedule(const ScheduleKey& key);
  // Returns the registration id, 0 when epoll refused the descriptor.
  uint64_t descriptorAdd(FileDescriptor* fd, int descriptor);
  void descriptorRemove(uint64_t registration, int descriptor);

  void fireDueClocks();
  int waitMilliseconds(Seconds maxWaitSeconds) const;
  void pollDescriptors(int timeoutMs);

  bool useEpoll_ = false;
  bool stopRequested_ = false;
  bool running_ = false;
  int epollFd_ = -1;
  Ptr<Clock> clock_;
  std::map<ScheduleKey, Clock::NotifieeConst*> schedule_;
  uint64_t nextRegistration_ = 1;
  std::unordered_map<uint64_t, FileDescriptor*> descriptors_;
  // Which registration holds each descriptor number in the epoll set: a
  // number closed and reused elsewhere must not drop the new holder's entry.
  std::unordered_map<int, uint64_t> byDescriptor_;
  std::vector<epoll_event> events_;
};

// The process's activity manager.
ActivityManager* activityManager();

}  // namespace Zel

#pragma once
// Closes the packet sockets of packet-access devices off the activity loop.
//
// The kernel waits for a network grace period in every close of a packet
// socket (tens of milliseconds on a busy machine), so closing the devices of
// many interfaces one after the other costs that many grace periods and
// blocks the loop the whole time. A device hands its socket here instead
// (closeLater) and the call returns at once; worker threads close the
// descriptors, one each at a time, so that their grace periods overlap.
// There is a worker for every descriptor waiting, up to maxThreads; each
// ends when nothing is left to close, and none runs while the closer is idle.
//
// A burst of closes must not cost the process much address space: workers
// are started by the callers of closeLater, never by one another, each on a
// small stack of the closer's own, and a worker does nothing but close. It
// allocates nothing (a thread that does gets a malloc arena of its own) and
// traces nothing (the trace facility is the callers'): a close that fails is
// traced by the next call from a caller. Ended workers are joined, and their
// stacks unmapped, by the callers' thread: at every closeLater and drain,
// and whenever reapEvent() is readable (the process's closer has it watched
// by the activity loop, so that nothing stays mapped once it is idle).
//
// When a thread cannot be started (a task limit, say), the closer stops
// recruiting until it is next idle, and the workers there are close the rest;
// with none, the caller closes what waits itself. The failure is traced once,
// and again only after a thread has started since.
//
// Threads: closeLater, drain and reap may be called from any thread. A
// descriptor handed over belongs to the closer, and the caller must not use
// or close it again. drain() waits until every descriptor handed over so far
// is closed and every worker has been joined; the host drains before it
// exits, since the kernel would otherwise close what is left one after the
// other on the way out.

#include <pthread.h>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "netns/UniqueFd.h"

namespace Mivo {

class PamCloser {
 public:
  explicit PamCloser(size_t maxThreads);
  PamCloser(const PamCloser&) = delete;
  PamCloser& operator=(const PamCloser&) = delete;
  // Drains first.
  ~PamCloser();

  // Takes the descriptor over; a negative one is ignored.
  void closeLater(int fd);
  void drain();
  // Joins the workers that have ended.
  void reap();
  // Readable while ended workers wait to be joined (an eventfd; reap()
  // empties it).
  int reapEvent() const { return reapEvent_.get(); }

  size_t maxThreads() const { return maxThreads_; }
  // Descriptors handed over and not yet closed.
  size_t pending() const;
  // Descriptors closed since the closer was made.
  uint64_t closed() const;
  // Worker threads started and not yet joined.
  size_t threads() const;
  // The most threads that ran at once since the closer was made.
  size_t threadsPeak() const;

 private:
  struct Worker {
    PamCloser* closer = nullptr;
    size_t slot = 0;
    pthread_t thread{};
    // The mapping the stack is in, its guard page included.
    void* mapping = nullptr;
  };
  // The descriptors waiting, first in first out. Only a caller's push grows
  // it; a worker's pop never gives memory back (a free would give the worker
  // a malloc arena as surely as an allocation).
  class Queue {
   public:
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    void push(int fd);
    int pop();

   private:
    std::vector<int> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
  };
  struct Failure {
    int fd = -1;
    int err = 0;
  };
  // What a call from a caller has to trace once the lock is released.
  struct Report {
    std::vector<Failure> failures;
    uint64_t unlisted = 0;
    int startErrno = 0;
  };

  static void* workerMain(void* arg);
  void work(size_t slot);
  // Starts a worker when descriptors wait for one; with the lock held.
  void recruitLocked(std::unique_lock<std::mutex>& lock, Report& report);
  bool startLocked(int& err);
  // Takes the ended workers and what the workers left to report.
  std::vector<size_t> takeEndedLocked(Report& report);
  // Joins those workers and gives back their stacks and slots (lock held on
  // entry and exit, released while joining).
  void joinLocked(std::unique_lock<std::mutex>& lock, const std::vector<size_t>& slots);
  // Closes what waits on the caller's thread, as no worker runs.
  void closeHereLocked(std::unique_lock<std::mutex>& lock, Report& report);
  // Closes the next descriptor with the lock released meanwhile; a failure
  // is recorded without allocating.
  void closeNextLocked(std::unique_lock<std::mutex>& lock);
  void takeFailuresLocked(Report& report);
  void idleCheckLocked();
  static void trace(const Report& report);

  const size_t maxThreads_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Queue queue_;
  // Descriptors taken from the queue and not yet closed.
  size_t closing_ = 0;
  // Workers still taking descriptors, and workers not yet joined.
  size_t busy_ = 0;
  size_t live_ = 0;
  size_t peak_ = 0;
  uint64_t closed_ = 0;
  // One slot per thread that may run; ended_ and freeSlots_ have room for
  // all of them, so a worker records its end without allocating.
  std::vector<Worker> workers_;
  std::vector<size_t> freeSlots_;
  std::vector<size_t> ended_;
  UniqueFd reapEvent_;
  bool reapSignalled_ = false;
  // A failed thread start stops recruiting until the closer is idle again.
  bool recruiting_ = true;
  bool startFailureSaid_ = false;
  std::array<Failure, 8> failures_{};
  uint64_t failureCount_ = 0;
};

// The closer of the process's packet-access devices. It is never destroyed,
// so a device that goes during the process's exit still finds it.
PamCloser& pamCloser();

}  // namespace Mivo

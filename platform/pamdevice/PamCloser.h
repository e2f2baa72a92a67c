#pragma once
// Closes the packet sockets of packet-access devices off the activity loop.
//
// The kernel waits for a network grace period in every close of a packet
// socket (tens of milliseconds on a busy machine), so closing the devices of
// many interfaces one after the other costs that many grace periods and
// blocks the loop the whole time. A device hands its socket here instead
// (closeLater) and the call returns at once; worker threads close the
// descriptors, one each at a time, so that their grace periods overlap.
// There is a worker for every descriptor waiting, up to maxThreads: the
// first is started by the caller, the others by the workers themselves (so
// that a burst of closes costs the caller one thread start); each ends when
// nothing is left to close, and none runs while the closer is idle.
//
// Threads: closeLater and drain may be called from any thread. A descriptor
// handed over belongs to the closer: only its workers touch it, and the
// caller must not use or close it again. drain() waits until every
// descriptor handed over so far is closed and every worker has ended; the
// host drains before it exits, since the kernel would otherwise close what
// is left one after the other on the way out.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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

  size_t maxThreads() const { return maxThreads_; }
  // Descriptors handed over and not yet closed.
  size_t pending() const;
  // Descriptors closed since the closer was made.
  uint64_t closed() const;

 private:
  void work();
  // Starts a worker already counted in running_.
  void startWorker();
  // Should a worker start another? Called with the lock held.
  bool recruitNeeded() const;
  // Joins the workers that have ended; called without the lock held.
  void reap();

  const size_t maxThreads_;
  mutable std::mutex mutex_;
  std::condition_variable allClosed_;
  std::deque<int> queue_;
  // Descriptors a worker has taken and not yet closed.
  size_t closing_ = 0;
  size_t running_ = 0;
  uint64_t closed_ = 0;
  std::vector<std::thread> workers_;
  std::vector<std::thread::id> ended_;
};

// The closer of the process's packet-access devices. It is never destroyed,
// so a device that goes during the process's exit still finds it.
PamCloser& pamCloser();

}  // namespace Mivo

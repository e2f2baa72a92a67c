#include "pamdevice/PamCloser.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "zel/Trace.h"

namespace Mivo {

namespace {

constexpr const char* kSource = "PamCloser";
// The sockets of a switch's logged interfaces can number in the thousands;
// a grace period each, so many closes overlap to keep the host's exit and a
// VRF's removal short. Workers end as soon as the backlog is gone.
constexpr size_t kProcessThreads = 512;

}  // namespace

PamCloser::PamCloser(size_t maxThreads) : maxThreads_(std::max<size_t>(maxThreads, 1)) {}

PamCloser::~PamCloser() { drain(); }

void PamCloser::closeLater(int fd) {
  if (fd < 0) return;
  reap();
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(fd);
  if (running_ >= maxThreads_ || running_ >= queue_.size() + closing_) return;
  ++running_;
  try {
    workers_.emplace_back([this] { work(); });
  } catch (const std::system_error& e) {
    // No thread to spare: the workers running take it; with none, it is
    // closed here.
    --running_;
    ZEL_TRACE("Acl", 0, kSource, "cannot start a closing thread: " << e.what());
    if (running_ == 0) {
      queue_.pop_back();
      ::close(fd);
      ++closed_;
    }
  }
}

void PamCloser::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!queue_.empty()) {
    const int fd = queue_.front();
    queue_.pop_front();
    ++closing_;
    lock.unlock();
    if (::close(fd) != 0 && errno != EINTR) {
      const int err = errno;
      ZEL_TRACE("Acl", 0, kSource, "cannot close descriptor " << fd << ": " << std::strerror(err));
    }
    lock.lock();
    --closing_;
    ++closed_;
  }
  --running_;
  ended_.push_back(std::this_thread::get_id());
  allClosed_.notify_all();
}

void PamCloser::reap() {
  std::vector<std::thread> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::thread::id id : ended_) {
      const auto it = std::find_if(workers_.begin(), workers_.end(),
                                   [id](const std::thread& t) { return t.get_id() == id; });
      if (it == workers_.end()) continue;
      done.push_back(std::move(*it));
      workers_.erase(it);
    }
    ended_.clear();
  }
  // An ended worker has nothing left but its return.
  for (std::thread& t : done) t.join();
}

void PamCloser::drain() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    allClosed_.wait(lock, [this] { return running_ == 0 && queue_.empty(); });
  }
  reap();
}

size_t PamCloser::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size() + closing_;
}

uint64_t PamCloser::closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

PamCloser& pamCloser() {
  static PamCloser* closer = new PamCloser(kProcessThreads);
  return *closer;
}

}  // namespace Mivo

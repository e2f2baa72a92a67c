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
constexpr size_t kProcessThreads = 1024;

}  // namespace

PamCloser::PamCloser(size_t maxThreads) : maxThreads_(std::max<size_t>(maxThreads, 1)) {}

PamCloser::~PamCloser() { drain(); }

void PamCloser::closeLater(int fd) {
  if (fd < 0) return;
  reap();
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(fd);
    // Workers recruit more while descriptors wait, so the caller starts
    // one only when none runs.
    start = running_ == 0;
    if (start) ++running_;
  }
  if (start) startWorker();
}

bool PamCloser::recruitNeeded() const {
  return running_ < maxThreads_ && queue_.size() > running_ - closing_;
}

void PamCloser::startWorker() {
  try {
    std::thread worker([this] { work(); });
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.push_back(std::move(worker));
    return;
  } catch (const std::system_error& e) {
    ZEL_TRACE("Acl", 0, kSource, "cannot start a closing thread: " << e.what());
  }
  // The running workers take its share; with none left, the caller closes
  // what waits.
  std::deque<int> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --running_;
    if (running_ == 0) left.swap(queue_);
  }
  for (const int fd : left) ::close(fd);
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ += left.size();
  allClosed_.notify_all();
}

void PamCloser::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!queue_.empty()) {
    const int fd = queue_.front();
    queue_.pop_front();
    ++closing_;
    const bool recruit = recruitNeeded();
    if (recruit) ++running_;
    lock.unlock();
    if (recruit) startWorker();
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

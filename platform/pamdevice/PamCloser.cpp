#include "pamdevice/PamCloser.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "zel/Trace.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTOR_PAM_CLOSER_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTOR_PAM_CLOSER_SANITIZED 1
#endif

namespace Mivo {

namespace {

constexpr const char* kSource = "PamCloser";
// The sockets of a switch's logged interfaces can number in the thousands;
// a grace period each, so many closes overlap to keep the host's exit and a
// VRF's removal short. Workers end as soon as the backlog is gone.
constexpr size_t kProcessThreads = 1024;
// A worker only loops over close(); the C library keeps the thread's own
// data and static TLS at the top of the stack too. The sanitizers' runtimes
// want far more of it (the thread sanitizer's close to a megabyte).
#ifdef VANTOR_PAM_CLOSER_SANITIZED
constexpr size_t kStackBytes = 2 * 1024 * 1024;
#else
constexpr size_t kStackBytes = 64 * 1024;
#endif

size_t pageBytes() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<size_t>(page) : 4096;
}

}  // namespace

void PamCloser::Queue::push(int fd) {
  if (count_ == ring_.size()) {
    std::vector<int> grown;
    grown.reserve(std::max<size_t>(64, 2 * ring_.size()));
    for (size_t i = 0; i < count_; ++i) grown.push_back(ring_[(head_ + i) % ring_.size()]);
    grown.resize(grown.capacity(), -1);
    ring_.swap(grown);
    head_ = 0;
  }
  ring_[(head_ + count_) % ring_.size()] = fd;
  ++count_;
}

int PamCloser::Queue::pop() {
  const int fd = ring_[head_];
  head_ = (head_ + 1) % ring_.size();
  --count_;
  return fd;
}

PamCloser::PamCloser(size_t maxThreads)
    : maxThreads_(std::max<size_t>(maxThreads, 1)),
      workers_(maxThreads_),
      reapEvent_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  freeSlots_.reserve(maxThreads_);
  ended_.reserve(maxThreads_);
  for (size_t slot = maxThreads_; slot-- > 0;) {
    workers_[slot].closer = this;
    workers_[slot].slot = slot;
    freeSlots_.push_back(slot);
  }
  if (!reapEvent_.valid()) {
    const int err = errno;
    // Ended workers are still joined at every call.
    ZEL_TRACE("Acl", 0, kSource, "cannot make the closer's eventfd: " << std::strerror(err));
  }
}

PamCloser::~PamCloser() { drain(); }

void PamCloser::closeLater(int fd) {
  if (fd < 0) return;
  Report report;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    joinLocked(lock, takeEndedLocked(report));
    queue_.push(fd);
    recruitLocked(lock, report);
  }
  trace(report);
}

void PamCloser::recruitLocked(std::unique_lock<std::mutex>& lock, Report& report) {
  // Busy workers not closing are about to take a descriptor.
  const size_t taking = busy_ - closing_;
  if (queue_.size() <= taking) return;
  if (recruiting_ && busy_ < maxThreads_ && !freeSlots_.empty()) {
    int err = 0;
    if (startLocked(err)) {
      startFailureSaid_ = false;
      return;
    }
    // The workers there are take the rest; said once until a start works.
    recruiting_ = false;
    if (!startFailureSaid_) report.startErrno = err;
    startFailureSaid_ = true;
  }
  if (busy_ == 0) closeHereLocked(lock, report);
}

bool PamCloser::startLocked(int& err) {
  const size_t guard = pageBytes();
  void* mapping = ::mmap(nullptr, guard + kStackBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) {
    err = errno;
    return false;
  }
  // Stacks grow down: the guard is the lowest page.
  if (::mprotect(mapping, guard, PROT_NONE) != 0) {
    err = errno;
    ::munmap(mapping, guard + kStackBytes);
    return false;
  }
  pthread_attr_t attr;
  err = ::pthread_attr_init(&attr);
  if (err != 0) {
    ::munmap(mapping, guard + kStackBytes);
    return false;
  }
  // No signal is ever handled on a worker's small stack.
  sigset_t all;
  sigfillset(&all);
  err = ::pthread_attr_setstack(&attr, static_cast<char*>(mapping) + guard, kStackBytes);
  if (err == 0) err = ::pthread_attr_setsigmask_np(&attr, &all);
  const size_t slot = freeSlots_.back();
  Worker& worker = workers_[slot];
  // Started with the lock held and recorded before it is released: the
  // worker's first step takes the lock, so it cannot end unrecorded.
  if (err == 0) err = ::pthread_create(&worker.thread, &attr, &PamCloser::workerMain, &worker);
  ::pthread_attr_destroy(&attr);
  if (err != 0) {
    ::munmap(mapping, guard + kStackBytes);
    return false;
  }
  freeSlots_.pop_back();
  worker.mapping = mapping;
  ++busy_;
  ++live_;
  peak_ = std::max(peak_, live_);
  return true;
}

void* PamCloser::workerMain(void* arg) {
  Worker* worker = static_cast<Worker*>(arg);
  worker->closer->work(worker->slot);
  return nullptr;
}

void PamCloser::work(size_t slot) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!queue_.empty()) closeNextLocked(lock);
  --busy_;
  ended_.push_back(slot);
  idleCheckLocked();
  if (!reapSignalled_ && reapEvent_.valid()) {
    const uint64_t one = 1;
    // A failed write only leaves the join to the next call.
    reapSignalled_ = ::write(reapEvent_.get(), &one, sizeof(one)) == sizeof(one);
  }
  changed_.notify_all();
}

void PamCloser::closeNextLocked(std::unique_lock<std::mutex>& lock) {
  const int fd = queue_.pop();
  // Counted as closing throughout, so that no drain returns before it is.
  ++closing_;
  lock.unlock();
  const int result = ::close(fd);
  const int err = errno;
  lock.lock();
  if (result != 0 && err != EINTR) {
    if (failureCount_ < failures_.size()) failures_[failureCount_] = Failure{fd, err};
    ++failureCount_;
  }
  --closing_;
  ++closed_;
}

void PamCloser::takeFailuresLocked(Report& report) {
  const size_t listed = std::min<uint64_t>(failureCount_, failures_.size());
  report.failures.insert(report.failures.end(), failures_.begin(), failures_.begin() + listed);
  report.unlisted += failureCount_ - listed;
  failureCount_ = 0;
}

void PamCloser::idleCheckLocked() {
  if (busy_ == 0 && queue_.empty()) recruiting_ = true;
}

std::vector<size_t> PamCloser::takeEndedLocked(Report& report) {
  takeFailuresLocked(report);
  if (reapSignalled_) {
    uint64_t count = 0;
    // Non-blocking; nothing to read only means no signal was left.
    if (::read(reapEvent_.get(), &count, sizeof(count)) < 0) count = 0;
    reapSignalled_ = false;
  }
  std::vector<size_t> slots;
  if (ended_.empty()) return slots;
  slots.swap(ended_);
  ended_.reserve(maxThreads_);
  return slots;
}

void PamCloser::joinLocked(std::unique_lock<std::mutex>& lock, const std::vector<size_t>& slots) {
  if (slots.empty()) return;
  lock.unlock();
  // An ended worker has nothing left but its return.
  for (const size_t slot : slots) {
    ::pthread_join(workers_[slot].thread, nullptr);
    ::munmap(workers_[slot].mapping, pageBytes() + kStackBytes);
  }
  lock.lock();
  for (const size_t slot : slots) {
    workers_[slot].mapping = nullptr;
    freeSlots_.push_back(slot);
  }
  live_ -= slots.size();
  changed_.notify_all();
}

void PamCloser::closeHereLocked(std::unique_lock<std::mutex>& lock, Report& report) {
  while (!queue_.empty()) closeNextLocked(lock);
  takeFailuresLocked(report);
  idleCheckLocked();
  changed_.notify_all();
}

void PamCloser::reap() {
  Report report;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    joinLocked(lock, takeEndedLocked(report));
  }
  trace(report);
}

void PamCloser::drain() {
  Report report;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return queue_.empty() && closing_ == 0 && busy_ == 0; });
      joinLocked(lock, takeEndedLocked(report));
      // Another caller may be joining the rest, or a worker started since.
      if (live_ == 0) break;
      changed_.wait(lock, [this] { return live_ == 0 || !ended_.empty(); });
      if (live_ == 0) break;
    }
  }
  trace(report);
}

void PamCloser::trace(const Report& report) {
  if (report.startErrno != 0) {
    ZEL_TRACE("Acl", 0, kSource,
              "cannot start a closing thread: " << std::strerror(report.startErrno));
  }
  for (const Failure& failure : report.failures) {
    ZEL_TRACE("Acl", 0, kSource,
              "cannot close descriptor " << failure.fd << ": " << std::strerror(failure.err));
  }
  if (report.unlisted != 0) {
    ZEL_TRACE("Acl", 0, kSource, "cannot close " << report.unlisted << " more descriptors");
  }
}

size_t PamCloser::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size() + closing_;
}

uint64_t PamCloser::closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

size_t PamCloser::threads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_;
}

size_t PamCloser::threadsPeak() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return peak_;
}

PamCloser& pamCloser() {
  static PamCloser* closer = new PamCloser(kProcessThreads);
  return *closer;
}

}  // namespace Mivo

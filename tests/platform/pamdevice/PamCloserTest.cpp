#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pamdevice/PamCloser.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"
#include "zel/Trace.h"

namespace {

using Clock = std::chrono::steady_clock;

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Packet sockets, whose every close waits for a kernel grace period.
std::vector<int> packetSockets(size_t count) {
  std::vector<int> fds;
  for (size_t i = 0; i < count; ++i) {
    const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      ADD_FAILURE() << "socket: " << std::strerror(errno);
      break;
    }
    fds.push_back(fd);
  }
  return fds;
}

// The process's address space, from its status file.
uint64_t addressSpaceKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7));
  }
  ADD_FAILURE() << "no VmSize in /proc/self/status";
  return 0;
}

// Enough descriptors for the larger bursts.
void allowDescriptors(rlim_t count) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_cur >= count) return;
  limit.rlim_cur = std::min(count, limit.rlim_max);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  ASSERT_GE(limit.rlim_cur, count) << "hard descriptor limit too low";
}

// The sanitizers' runtimes map address space of their own and want large
// thread stacks.
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Handed to closers with one and with many threads: all are closed once
// drained.
TEST(PamCloserTest, DrainReturnsWithEveryHandedDescriptorClosed) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (const size_t threads : {size_t{1}, size_t{16}}) {
    SCOPED_TRACE(threads);
    Mivo::PamCloser closer(threads);
    const std::vector<int> fds = packetSockets(32);
    ASSERT_EQ(fds.size(), 32u);
    for (const int fd : fds) closer.closeLater(fd);
    closer.closeLater(-1);
    closer.drain();
    EXPECT_EQ(closer.pending(), 0u);
    EXPECT_EQ(closer.closed(), fds.size());
    EXPECT_EQ(closer.threads(), 0u);
    EXPECT_LE(closer.threadsPeak(), threads);
    for (const int fd : fds) EXPECT_FALSE(isOpen(fd)) << fd;
    // Drained, it takes more.
    const int more = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    ASSERT_GE(more, 0);
    closer.closeLater(more);
    closer.drain();
    EXPECT_FALSE(isOpen(more));
  }
}

TEST(PamCloserTest, ClosesWhatIsLeftWhenItGoes) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  std::vector<int> fds;
  {
    Mivo::PamCloser closer(4);
    fds = packetSockets(8);
    for (const int fd : fds) closer.closeLater(fd);
  }
  for (const int fd : fds) EXPECT_FALSE(isOpen(fd)) << fd;
}

// A worker cannot trace: the caller's next call says what failed.
TEST(PamCloserTest, FailedCloseIsTracedOnTheCallersThread) {
  Zel::TraceCapture capture;
  Mivo::PamCloser closer(4);
  closer.closeLater(999999);
  closer.drain();
  EXPECT_EQ(closer.closed(), 1u);
  EXPECT_EQ(capture.count("cannot close descriptor 999999: " + std::string(std::strerror(EBADF))),
            1u)
      << capture.dump();
}

// Workers end while callers hand over more and others drain: every closer
// still has all its threads joined when it goes (an unjoined one would end
// the process).
TEST(PamCloserTest, ClosersDrainedAndDestroyedUnderLoadJoinEveryWorker) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> load;
  for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i) {
    load.emplace_back([&stop] {
      while (!stop.load(std::memory_order_relaxed)) std::this_thread::yield();
    });
  }
  for (int round = 0; round < 300; ++round) {
    std::vector<int> fds;
    {
      Mivo::PamCloser closer(8);
      std::vector<std::thread> callers;
      std::vector<std::vector<int>> handed(2);
      for (std::vector<int>& mine : handed) {
        callers.emplace_back([&closer, &mine] {
          for (int i = 0; i < 16; ++i) {
            const int fd = ::eventfd(0, EFD_CLOEXEC);
            if (fd < 0) return;
            mine.push_back(fd);
            closer.closeLater(fd);
          }
          closer.drain();
        });
      }
      for (std::thread& t : callers) t.join();
      closer.drain();
      for (const std::vector<int>& mine : handed) fds.insert(fds.end(), mine.begin(), mine.end());
      ASSERT_EQ(fds.size(), 32u) << "eventfd: " << std::strerror(errno);
      EXPECT_EQ(closer.closed(), 32u);
      EXPECT_EQ(closer.threads(), 0u);
    }
    for (const int fd : fds) ASSERT_FALSE(isOpen(fd)) << fd << " in round " << round;
  }
  stop = true;
  for (std::thread& t : load) t.join();
}

// Closes overlap: many at once take far less than one after the other.
TEST(PamCloserTest, ClosesOfManySocketsOverlap) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  constexpr size_t kSample = 16;
  constexpr size_t kMany = 256;
  const std::vector<int> sample = packetSockets(kSample);
  ASSERT_EQ(sample.size(), kSample);
  const Clock::time_point serialStart = Clock::now();
  for (const int fd : sample) ::close(fd);
  const double serialEach = secondsSince(serialStart) / kSample;

  Mivo::PamCloser closer(kMany);
  const std::vector<int> many = packetSockets(kMany);
  ASSERT_EQ(many.size(), kMany);
  const Clock::time_point start = Clock::now();
  for (const int fd : many) closer.closeLater(fd);
  closer.drain();
  const double overlapped = secondsSince(start);
  EXPECT_LT(overlapped, serialEach * kMany / 10)
      << "one close " << serialEach * 1e3 << " ms, " << kMany << " together " << overlapped * 1e3
      << " ms";
  EXPECT_GT(closer.threadsPeak(), kMany / 4);
}

// A burst the size of a switch's logged interfaces costs a bounded address
// space, all of it given back once the closer is idle: ended workers are
// joined when the closer's event says so, with no drain.
TEST(PamCloserTest, BurstAddressSpaceIsBoundedAndGivenBackWhenIdle) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  if (kSanitized) GTEST_SKIP() << "the address space is the sanitizer's";
  constexpr size_t kBurst = 4096;
  allowDescriptors(kBurst + 256);
  Mivo::PamCloser closer(1024);
  std::vector<int> fds = packetSockets(kBurst);
  ASSERT_EQ(fds.size(), kBurst);
  const uint64_t before = addressSpaceKiB();
  for (const int fd : fds) closer.closeLater(fd);
  // Every thread the burst wants is running now.
  const uint64_t during = addressSpaceKiB();
  const size_t started = closer.threads();
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  while ((closer.pending() != 0 || closer.threads() != 0) && Clock::now() < deadline) {
    pollfd event{closer.reapEvent(), POLLIN, 0};
    ::poll(&event, 1, 100);
    closer.reap();
  }
  ASSERT_EQ(closer.pending(), 0u);
  ASSERT_EQ(closer.threads(), 0u);
  const uint64_t after = addressSpaceKiB();
  EXPECT_GT(started, 64u);
  EXPECT_LE(during, before + 256 * 1024) << started << " threads";
  EXPECT_LE(after, before + 1024) << "KiB before " << before << ", idle " << after;
  for (const int fd : fds) ASSERT_FALSE(isOpen(fd)) << fd;
}

// Under a task limit most thread starts fail: it is said once, and the
// threads there are close every descriptor before drain returns.
TEST(PamCloserTest, TaskLimitLosesNoDescriptorAndIsSaidOnce) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  constexpr size_t kCount = 1000;
  constexpr rlim_t kTasks = 64;
  allowDescriptors(kCount + 256);
  // In a child of its own, since the limit counts the tasks of a user other
  // than root. The sockets are its own, so that its closes are the last.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<int> fds;
    for (size_t i = 0; i < kCount; ++i)
      fds.push_back(::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
    const rlimit tasks{kTasks, kTasks};
    const uid_t nobody = 65534;
    if (std::count(fds.begin(), fds.end(), -1) != 0 || ::setrlimit(RLIMIT_NPROC, &tasks) != 0 ||
        ::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0) {
      std::perror("setting up");
      ::_exit(3);
    }
    int status = 0;
    {
      Zel::TraceCapture capture;
      Mivo::PamCloser closer(1024);
      for (const int fd : fds) closer.closeLater(fd);
      closer.drain();
      const size_t said = capture.count("cannot start a closing thread");
      size_t open = 0;
      for (const int fd : fds) open += isOpen(fd) ? 1 : 0;
      if (said != 1 || open != 0 || closer.closed() != kCount || closer.threadsPeak() >= kTasks) {
        std::fprintf(stderr, "said %zu, open %zu, closed %llu, threads %zu\n%s", said, open,
                     static_cast<unsigned long long>(closer.closed()), closer.threadsPeak(),
                     capture.dump().c_str());
        status = 1;
      }
    }
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "pamdevice/PamCloser.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Packet sockets, whose every close waits for a kernel grace period, handed
// to closers with one and with many threads: all are closed once drained.
TEST(PamCloserTest, DrainReturnsWithEveryHandedDescriptorClosed) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (const size_t threads : {size_t{1}, size_t{16}}) {
    SCOPED_TRACE(threads);
    Mivo::PamCloser closer(threads);
    std::vector<int> fds;
    for (int i = 0; i < 32; ++i) {
      const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
      ASSERT_GE(fd, 0) << std::strerror(errno);
      fds.push_back(fd);
    }
    for (const int fd : fds) closer.closeLater(fd);
    closer.closeLater(-1);
    closer.drain();
    EXPECT_EQ(closer.pending(), 0u);
    EXPECT_EQ(closer.closed(), fds.size());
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
    for (int i = 0; i < 8; ++i) {
      const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
      ASSERT_GE(fd, 0);
      fds.push_back(fd);
      closer.closeLater(fd);
    }
  }
  for (const int fd : fds) EXPECT_FALSE(isOpen(fd)) << fd;
}

}  // namespace

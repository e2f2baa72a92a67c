// The NFLOG socket against the real kernel, in a router namespace made for
// the test: its receive buffer, its life cycle, and packets that the
// router's NFLOG rules hand to group 2.

#include <gtest/gtest.h>
#include <libmnl/libmnl.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "logging/NflogAttrs.h"
#include "logging/NflogSocket.h"
#include "support/KernelTest.h"
#include "tests/nflog_kernel/NflogRouter.h"
#include "zel/ActivityManager.h"
#include "zel/Trace.h"

namespace {

using VantorTest::InNetns;
using VantorTest::NflogRouter;

int rcvBuf(const Vantor::NflogSocket& s) {
  int size = 0;
  socklen_t len = sizeof(size);
  getsockopt(mnl_socket_get_fd(s.netlinkSocketPtr()), SOL_SOCKET, SO_RCVBUF, &size, &len);
  return size;
}

// Runs the activity loop until `done` holds or `seconds` have passed.
bool runUntil(const std::function<bool()>& done, double seconds) {
  return VantorTest::waitUntil(done, seconds, [] { Zel::activityManager()->runOnce(0.05); });
}

class NflogSocketKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    VANTOR_KERNEL_TEST_OR_SKIP();
    net_ = std::make_unique<NflogRouter>();
    in_ = std::make_unique<InNetns>(net_->router().name());
  }
  void TearDown() override {
    in_.reset();
    net_.reset();
    unsetenv("PLOV_RCVBUFSIZE");
  }

  std::unique_ptr<NflogRouter> net_;
  std::unique_ptr<InNetns> in_;
};

TEST_F(NflogSocketKernel, ReceiveBufferFollowsTheEnvironment) {
  // The kernel reports twice the size it was given (its bookkeeping share).
  const struct {
    const char* value;
    int reported;
  } cases[] = {{nullptr, 2 * 4194304}, {"65536", 2 * 65536}, {"4194305", 2 * 4194304}};
  for (const auto& c : cases) {
    if (c.value) {
      setenv("PLOV_RCVBUFSIZE", c.value, 1);
    } else {
      unsetenv("PLOV_RCVBUFSIZE");
    }
    Vantor::NflogSocket s([](const nlmsghdr*) {});
    s.netlinkFdEnabledIs(true);
    ASSERT_NE(s.netlinkSocketPtr(), nullptr);
    EXPECT_EQ(rcvBuf(s), c.reported) << (c.value ? c.value : "(unset)");
  }
}

TEST_F(NflogSocketKernel, EnableDisableEnableOpensAFreshConfiguredSocket) {
  Zel::TraceCapture traces;
  Vantor::NflogSocket s([](const nlmsghdr*) {});
  EXPECT_EQ(s.netlinkSocketPtr(), nullptr);
  EXPECT_EQ(s.netlinkFd()->descriptor(), -1);
  EXPECT_EQ(traces.count("mnl_socket is NULL", 0), 1u);

  s.netlinkFdEnabledIs(true);
  ASSERT_NE(s.netlinkSocketPtr(), nullptr);
  EXPECT_EQ(s.netlinkFd()->descriptor(), mnl_socket_get_fd(s.netlinkSocketPtr()));
  EXPECT_TRUE(s.netlinkFd()->notifyOnReadable());
  EXPECT_FALSE(traces.contains("Error", 0)) << traces.dump();

  s.netlinkFdEnabledIs(false);
  EXPECT_EQ(s.netlinkSocketPtr(), nullptr);
  EXPECT_EQ(s.netlinkFd()->descriptor(), -1);

  s.netlinkFdEnabledIs(true);
  ASSERT_NE(s.netlinkSocketPtr(), nullptr);
  EXPECT_TRUE(s.netlinkFd()->notifyOnReadable());
  // Group 2 is bound again: had the old socket kept it, the bind would fail.
  EXPECT_FALSE(traces.contains("Error NLMSG_ERROR", 0)) << traces.dump();
}

TEST_F(NflogSocketKernel, SocketOnDescriptorZeroCountsAsOpen) {
  // The loop's epoll descriptor first, so that the socket is the one to
  // take descriptor 0.
  (void)Zel::activityManager();
  const int savedStdin = dup(0);
  ASSERT_GE(savedStdin, 0);
  close(0);
  {
    Vantor::NflogSocket s([](const nlmsghdr*) {});
    s.netlinkFdEnabledIs(true);
    ASSERT_NE(s.netlinkSocketPtr(), nullptr);
    ASSERT_EQ(s.netlinkFd()->descriptor(), 0);
    mnl_socket* const first = s.netlinkSocketPtr();
    s.handleNetlinkSocket();
    EXPECT_EQ(s.netlinkSocketPtr(), first);
    EXPECT_EQ(s.netlinkFd()->descriptor(), 0);
  }
  dup2(savedStdin, 0);
  close(savedStdin);
}

TEST_F(NflogSocketKernel, BatchedPacketsAreWalkedAsOneMultipartMessage) {
  net_->iptables({"-A", "FORWARD", "-o", net_->outDevice(), "-j", "NFLOG", "--nflog-group", "2",
                  "--nflog-threshold", "4"});
  std::vector<uint32_t> outDevices;
  Vantor::NflogSocket s([&outDevices](const nlmsghdr* nlh) {
    outDevices.push_back(Vantor::nflogPacketAttrs(nlh).outIfIndex);
  });
  s.netlinkFdEnabledIs(true);
  ASSERT_NE(s.netlinkSocketPtr(), nullptr);
  Zel::TraceCapture traces;
  net_->sendFromA(4);
  ASSERT_TRUE(runUntil([&] { return outDevices.size() >= 4; }, 5.0)) << outDevices.size();
  EXPECT_EQ(outDevices.size(), 4u);
  for (uint32_t index : outDevices) EXPECT_EQ(index, if_nametoindex(net_->outDevice().c_str()));
  // One batch: four packet messages and the end marker, read at once.
  EXPECT_EQ(traces.count("End of multipart message", 0), 1u) << traces.dump();
  EXPECT_EQ(traces.count("nlmsg_len ", 9), 4u);
  EXPECT_EQ(s.receiveErrors(), 0u);
}

}  // namespace

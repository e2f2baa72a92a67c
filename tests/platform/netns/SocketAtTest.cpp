#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "netns/SocketAt.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"
#include "zel/Trace.h"

namespace {

using VantorTest::TestNetns;
using VantorTest::VethPair;

ino_t ownNamespaceInode() {
  struct stat st {};
  EXPECT_EQ(::stat("/proc/self/ns/net", &st), 0);
  return st.st_ino;
}

// Does the socket's namespace have an interface of that name?
bool seesInterface(int fd, const std::string& name) {
  ifreq req{};
  std::strncpy(req.ifr_name, name.c_str(), IFNAMSIZ - 1);
  return ::ioctl(fd, SIOCGIFINDEX, &req) == 0;
}

class SocketAtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VANTOR_KERNEL_TEST_OR_SKIP();
    a_ = std::make_unique<TestNetns>();
    b_ = std::make_unique<TestNetns>();
    veth_ = std::make_unique<VethPair>(*a_, "192.0.2.1/24", *b_, "192.0.2.2/24");
  }
  void TearDown() override {
    veth_.reset();
    b_.reset();
    a_.reset();
  }

  std::unique_ptr<TestNetns> a_;
  std::unique_ptr<TestNetns> b_;
  std::unique_ptr<VethPair> veth_;
};

TEST_F(SocketAtTest, RawSocketsOpenInsideTheNamedNamespace) {
  const ino_t home = ownNamespaceInode();
  for (int domain : {AF_INET, AF_INET6}) {
    SCOPED_TRACE(domain);
    const int fd = Mivo::socketAt(domain, SOCK_RAW, IPPROTO_RAW, a_->name());
    ASSERT_GT(fd, 0);
    EXPECT_TRUE(seesInterface(fd, veth_->nameA()));
    EXPECT_FALSE(seesInterface(fd, veth_->nameB()));
    ::close(fd);
    EXPECT_EQ(ownNamespaceInode(), home);
  }
}

TEST_F(SocketAtTest, BindsOnlyToAddressesOfItsNamespace) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(0xc0000201);  // 192.0.2.1, only in namespace a
  const int inA = Mivo::socketAt(AF_INET, SOCK_DGRAM, 0, a_->name());
  const int inB = Mivo::socketAt(AF_INET, SOCK_DGRAM, 0, b_->name());
  ASSERT_GT(inA, 0);
  ASSERT_GT(inB, 0);
  EXPECT_EQ(::bind(inA, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0)
      << std::strerror(errno);
  EXPECT_NE(::bind(inB, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(inA);
  ::close(inB);
}

TEST_F(SocketAtTest, OwnNamespaceNamesOpenAPlainSocket) {
  for (const char* name : {"", "default"}) {
    const int fd = Mivo::socketAt(AF_INET, SOCK_DGRAM, 0, name);
    ASSERT_GT(fd, 0) << name;
    EXPECT_FALSE(seesInterface(fd, veth_->nameA()));
    EXPECT_TRUE(seesInterface(fd, "lo"));
    ::close(fd);
  }
}

TEST_F(SocketAtTest, FailuresReturnMinusOneTracedAndStayHome) {
  const ino_t home = ownNamespaceInode();
  struct FailCase {
    std::string ns;
    int domain;
    const char* trace;
  };
  const FailCase cases[] = {
      {"vt-no-such-namespace", AF_INET, "cannot open network namespace"},
      {"..", AF_INET, "refused network namespace name"},
      {"../../proc/1/ns/net", AF_INET, "refused network namespace name"},
      {std::string("x\0y", 3), AF_INET, "refused network namespace name"},
      {a_->name(), -1, "failed"},  // entered and left again
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.ns);
    Zel::TraceCapture capture;
    errno = 0;
    EXPECT_EQ(Mivo::socketAt(c.domain, SOCK_DGRAM, 0, c.ns), -1);
    EXPECT_NE(errno, 0);
    EXPECT_TRUE(capture.contains(c.trace, 0)) << capture.dump();
    EXPECT_EQ(ownNamespaceInode(), home);
  }
}

TEST_F(SocketAtTest, NeverHandsOutDescriptorZero) {
  // With standard input closed the kernel's lowest free descriptor is 0,
  // which the sockets' owners take for "no socket".
  const int savedStdin = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  ASSERT_GE(savedStdin, 0);
  ::close(0);
  const int own = Mivo::socketAt(AF_INET, SOCK_DGRAM, 0, "");
  const int named = Mivo::socketAt(AF_INET, SOCK_DGRAM, 0, a_->name());
  const bool namedSeesVeth = named > 0 && seesInterface(named, veth_->nameA());
  ASSERT_EQ(::dup2(savedStdin, 0), 0);
  ::close(savedStdin);
  EXPECT_GT(own, 0);
  EXPECT_GT(named, 0);
  EXPECT_TRUE(namedSeesVeth);
  for (int fd : {own, named}) {
    if (fd > 0) {
      ::close(fd);
    }
  }
}

}  // namespace

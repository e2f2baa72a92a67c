// The counter readers against the kernel: a filter table with a user chain is
// loaded into a fresh namespace, packets sent over its loopback hit known
// rules, and the counts read by chain and position match the save tool's.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "controlplane/Ip6tablesReader.h"
#include "controlplane/IptablesReader.h"
#include "netns/SocketAt.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"
#include "tests/controlplane_kernel/LoopbackTraffic.h"
#include "zel/Trace.h"

namespace {

using VantorTest::IpFamily;

TEST(IptablesReaderKernel, CountsMatchTheSaveTool) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (IpFamily family : {IpFamily::ipv4, IpFamily::ipv6}) {
    SCOPED_TRACE(family == IpFamily::ipv4 ? "ipv4" : "ipv6");
    VantorTest::TestNetns ns;
    VantorTest::loadCountedChain(ns, family);
    VantorTest::sendUdp(ns, family, 9, 5);
    VantorTest::sendUdp(ns, family, 7, 2);
    const int domain = family == IpFamily::ipv4 ? AF_INET : AF_INET6;
    const int fd = Mivo::socketAt(domain, SOCK_RAW, IPPROTO_RAW, ns.name());
    ASSERT_GE(fd, 0);
    std::unique_ptr<Vantor::IptablesReader> reader;
    if (family == IpFamily::ipv4) {
      reader = std::make_unique<Vantor::IptablesReader>();
    } else {
      reader = std::make_unique<Vantor::Ip6tablesReader>();
    }
    const bool loaded = reader->updateCounters(fd);
    ::close(fd);
    ASSERT_TRUE(loaded) << reader->error();

    const auto saved = VantorTest::chainCounters(ns.name(), family, VantorTest::kCountedChain);
    ASSERT_EQ(saved.size(), 4u);
    const auto& counts = reader->chainCounts(VantorTest::kCountedChain);
    ASSERT_EQ(counts.size(), saved.size() + 1);  // and the chain's closing entry
    for (size_t i = 0; i < saved.size(); ++i) {
      SCOPED_TRACE(saved[i].rule);
      EXPECT_EQ(counts[i], saved[i].packets);
    }
    EXPECT_EQ(counts[1], 5u);  // udp 9
    EXPECT_EQ(counts[2], 2u);  // udp 7
    EXPECT_EQ(counts[3], 0u);  // tcp
    // INPUT: its jump and its policy; FORWARD and OUTPUT: their policies.
    const auto input = VantorTest::chainCounters(ns.name(), family, "INPUT");
    ASSERT_EQ(input.size(), 1u);
    EXPECT_THAT(reader->chainCounts("INPUT"), testing::SizeIs(2));
    EXPECT_EQ(reader->chainCounts("INPUT")[0], input[0].packets);
    EXPECT_THAT(reader->chainCounts("FORWARD"), testing::SizeIs(1));
    EXPECT_THAT(reader->chainCounts("OUTPUT"), testing::SizeIs(1));
  }
}

// A socket of the other family is refused by the kernel: the load fails and
// leaves nothing, and the socket stays open.
TEST(IptablesReaderKernel, RefusedRequestFailsCleanly) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  VantorTest::TestNetns ns;
  VantorTest::loadCountedChain(ns, IpFamily::ipv6);
  const int fd = Mivo::socketAt(AF_INET, SOCK_RAW, IPPROTO_RAW, ns.name());
  ASSERT_GE(fd, 0);
  Vantor::Ip6tablesReader reader;
  Zel::TraceCapture capture;
  const bool loaded = reader.updateCounters(fd);
  EXPECT_GE(::fcntl(fd, F_GETFD), 0);
  ::close(fd);
  EXPECT_FALSE(loaded);
  EXPECT_NE(reader.error(), 0);
  EXPECT_EQ(reader.chainCount(), 0u);
  EXPECT_TRUE(capture.contains("Failed to get counters: ", 3));
}

}  // namespace

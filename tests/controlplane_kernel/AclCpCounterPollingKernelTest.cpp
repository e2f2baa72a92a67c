// The counter poller against the kernel: two polls with traffic in between
// add exactly the kernel's rises into the rule statuses.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "acl/AclTypeConfig.h"
#include "acl/AclTypeStatus.h"
#include "acl/CpAclTypeConfig.h"
#include "controlplane/AclCpCounterPollingSm.h"
#include "model/IpAclCpStatus.h"
#include "netns/SocketAt.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"
#include "tests/controlplane_kernel/LoopbackTraffic.h"
#include "zel/Clock.h"
#include "zel/Time.h"

namespace {

using VantorTest::IpFamily;

TEST(AclCpCounterPollingKernel, PollsAddTheRisesBetweenThem) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (IpFamily family : {IpFamily::ipv4, IpFamily::ipv6}) {
    const bool v4 = family == IpFamily::ipv4;
    SCOPED_TRACE(v4 ? "ipv4" : "ipv6");
    VantorTest::TestNetns ns;
    VantorTest::loadCountedChain(ns, family);
    const L3::VrfName vrf("red");
    auto record = Vantor::ipAclCpStatusFactory(vrf);
    // The chain's ICMP rule stands where the start-up rules would: the
    // recorded rules (udp 9, udp 7, tcp) begin at position 1.
    record->baseLocIs(1);
    auto chain = record->chainStatusIs(Zel::Name(VantorTest::kCountedChain), Zel::Name("acl"));
    for (uint32_t seq : {10u, 20u, 30u}) {
      Vantor::IpAclCpData data{Acl::UniqueId(seq)};
      data.pktsIs(vrf, 0);
      chain->dataIs(seq, data);
    }
    auto typeStatus = Zel::make<Acl::AclTypeStatus>(v4 ? Acl::AclType::ip : Acl::AclType::ipv6);
    auto acl = typeStatus->aclIs(Zel::Name("acl"));
    Zel::TestTimeSource time(500.0);
    auto clock = Zel::make<Zel::Clock>(Zel::Name("poll"));
    auto sm = Vantor::AclCpCounterPollingSm::AclCpCounterPollingSmIs(
        record, typeStatus, nullptr, nullptr, clock, typeStatus->type(), nullptr);
    const int fd = Mivo::socketAt(v4 ? AF_INET : AF_INET6, SOCK_RAW, IPPROTO_RAW, ns.name());
    ASSERT_GE(fd, 0);
    sm->sockfdIs(Mivo::UniqueFd(fd));
    auto packets = [&](uint64_t id) { return acl->ruleStatus(Acl::UniqueId(id)).packetCount(); };

    VantorTest::sendUdp(ns, family, 9, 3);
    sm->handleClock();
    EXPECT_EQ(packets(10), 3u);
    EXPECT_EQ(packets(20), 0u);
    EXPECT_EQ(acl->counterUpdateTime(), 500.0);

    time.advance(10);
    VantorTest::sendUdp(ns, family, 9, 4);
    VantorTest::sendUdp(ns, family, 7, 2);
    sm->handleClock();
    EXPECT_EQ(packets(10), 7u);
    EXPECT_EQ(packets(20), 2u);
    EXPECT_EQ(packets(30), 0u);
    EXPECT_EQ(acl->ruleStatus(Acl::UniqueId(20)).lastChangeTime(), 510.0);
    EXPECT_EQ(chain->data(10).pkts(vrf), 7u);
    // The poller holds its socket until it goes.
    EXPECT_EQ(sm->sockfd(), fd);
  }
}

}  // namespace

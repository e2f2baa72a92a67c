// Matching allocates nothing per packet while tracing is off: every
// operator new of this executable is counted.

#include <gtest/gtest.h>

#include "simulator/AclSimulator.h"
#include "support/AllocationCounter.h"
#include "tests/simulator/SimulatorCases.h"
#include "tests/simulator/SimulatorTestAcl.h"

namespace VantorTest::Simulator {
namespace {

TEST(AclSimulator, MatchingAllocatesNothing) {
  // Every packet of the table against an ACL of every rule of its family,
  // with a port list and a missing rule in it, then the MAC walk.
  Zel::Ptr<Acl::AclConfig> ip = emptyAcl(Acl::ip());
  Zel::Ptr<Acl::AclConfig> ip6 = emptyAcl(Acl::ipv6());
  // In reverse, so that the rules that admit everything come last and most
  // packets meet many failing criteria first; a missing rule closes the
  // IPv4 list.
  uint32_t seq = 10000;
  for (const Case& c : cases()) {
    if (c.ipv6) {
      ruleAt(ip6, seq, ip6Rule(c.rule));
    } else {
      ruleAt(ip, seq, ipRule(c.rule));
    }
    seq -= 10;
  }
  ip->currCfg()->ruleBySequenceIs(20000, Acl::UniqueId(1));
  Zel::Ptr<Acl::AclConfig> mac = emptyAcl(Acl::mac());
  Acl::MacFilter other;
  other.etherTypeIs(0x1234);
  ruleAt(mac, 10, Acl::MacRuleConfig(Acl::deny(), true, other));
  std::vector<std::vector<uint8_t>> packets;
  for (const Case& c : cases()) packets.push_back(buildPacket(c));
  const uint8_t frame[14] = {2, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 2, 0x08, 0x00};

  Acl::IpRuleConfig ipOut;
  Acl::Ip6RuleConfig ip6Out;
  Acl::MacRuleConfig macOut;
  auto matchAll = [&] {
    size_t matched = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
      const Case& c = cases()[i];
      const Views v(c, packets[i]);
      matched += c.ipv6 ? Vantor::matchesIp6Acl(v.ip6, v.icmp6, v.tcp, v.udp, ip6, &ip6Out)
                        : Vantor::matchesIpAcl(v.ip, v.icmp, v.tcp, v.udp, ip, &ipOut);
    }
    return matched + Vantor::matchesMacAcl(Mivo::EthHdr::at(frame, sizeof frame),
                                           Mivo::Eth8021QHdr(), mac, &macOut);
  };
  // The first pass meets the trace facility, made once per process.
  EXPECT_EQ(matchAll(), packets.size());
  const size_t before = VantorTest::allocations;
  const size_t matched = matchAll();
  EXPECT_EQ(VantorTest::allocations - before, 0u);
  EXPECT_EQ(matched, packets.size());
}

}  // namespace
}  // namespace VantorTest::Simulator

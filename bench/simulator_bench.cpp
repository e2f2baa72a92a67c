// Costs of software ACL matching against a 1,000-rule IPv4 and IPv6 ACL:
// a packet that matches the last rule and one that matches none (both walk
// every rule), tracing off.
//
// Each benchmark measures its floor in the same run: a bare loop over a flat
// array of the same rules' fields (address, mask, protocol, port), compared
// with the same packet's fields, which is what a walk cannot do with less.
// The counter "ratio" is the matcher's time per packet over the floor's.
// "allocs" counts operator new calls per matched packet (every one of this
// executable is counted): it must be 0.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "acl/AclConfig.h"
#include "acl/AclSubConfig.h"
#include "simulator/AclSimulator.h"
#include "support/AllocationCounter.h"

namespace {

constexpr uint32_t kRules = 1000;
constexpr uint8_t kTcp = 6;
constexpr uint16_t kPort = 443;

// Rule i admits TCP to port 443 from 10.0.i/32 (IPv6: 2001:db8::i/128).
Zel::Ptr<Acl::AclConfig> largeAcl(Acl::AclType type) {
  Zel::Ptr<Acl::AclConfig> acl = Zel::make<Acl::AclConfig>(Zel::Name("bench"), type);
  Zel::Ptr<Acl::AclSubConfig> sub = acl->subConfigIs(Acl::UniqueId(1));
  acl->currCfgIs(sub);
  for (uint32_t i = 0; i < kRules; ++i) {
    const Acl::UniqueId id(100000 + i);
    sub->ruleBySequenceIs(10 * (i + 1), id);
    if (type == Acl::ip()) {
      Acl::IpFilter f;
      f.protocolIs(kTcp);
      f.dportIs(Acl::PortSpec::eq({kPort}));
      f.sourceIs(Mivo::IpAddrWithFullMask(Mivo::IpAddr(0x0a000000u + i), Mivo::IpAddr(~0u)));
      sub->ipRuleByIdIs(id, Acl::IpRuleConfig(Acl::permit(), true, f));
    } else {
      Acl::Ip6Filter f;
      f.protocolIs(kTcp);
      f.dportIs(Acl::PortSpec::eq({kPort}));
      f.sourceIs(Mivo::Ip6AddrWithMask(
          Zel::format("2001:db8::%x:%x/128", (i >> 16) & 0xffff, i & 0xffff)));
      sub->ip6RuleByIdIs(id, Acl::Ip6RuleConfig(Acl::permit(), true, f));
    }
  }
  return acl;
}

// An IPv4 or IPv6 TCP packet to port 443 from source index `source`
// (kRules - 1: the last rule's; kRules: no rule's).
std::vector<uint8_t> packet(bool ipv6, uint32_t source) {
  const size_t l3 = ipv6 ? 40 : 20;
  std::vector<uint8_t> b(l3 + 20, 0);
  if (ipv6) {
    b[0] = 0x60;
    b[6] = kTcp;
    b[7] = 64;
    const Mivo::Ip6Addr src(
        Zel::format("2001:db8::%x:%x", (source >> 16) & 0xffff, source & 0xffff));
    for (size_t i = 0; i < 16; ++i) b[8 + i] = src.byte(i);
    b[24] = 0x20;
  } else {
    b[0] = 0x45;
    b[9] = kTcp;
    const uint32_t src = 0x0a000000u + source;
    for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<uint8_t>(src >> (24 - 8 * i));
    b[16] = 192;
  }
  b[l3 + 2] = kPort >> 8;
  b[l3 + 3] = kPort & 0xff;
  b[l3 + 13] = 0x10;
  return b;
}

// The floor: the same rules as plain fields, compared in one flat loop.
struct FlatRule {
  uint32_t address[4];
  uint32_t mask[4];
  uint8_t protocol;
  uint16_t port;
};

std::vector<FlatRule> flatRules(bool ipv6) {
  std::vector<FlatRule> rules(kRules);
  for (uint32_t i = 0; i < kRules; ++i) {
    FlatRule& r = rules[i];
    r = FlatRule{{0x0a000000u + i, 0, 0, 0}, {~0u, 0, 0, 0}, kTcp, kPort};
    if (ipv6) r = FlatRule{{0x20010db8u, 0, 0, i}, {~0u, ~0u, ~0u, ~0u}, kTcp, kPort};
  }
  return rules;
}

uint32_t word(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

int flatMatch(const std::vector<FlatRule>& rules, const uint8_t* pkt, bool ipv6) {
  const size_t l3 = ipv6 ? 40 : 20;
  uint32_t src[4] = {word(pkt + 12), 0, 0, 0};
  if (ipv6) {
    for (int i = 0; i < 4; ++i) src[i] = word(pkt + 8 + 4 * i);
  }
  const uint8_t protocol = pkt[ipv6 ? 6 : 9];
  const uint16_t port = static_cast<uint16_t>((pkt[l3 + 2] << 8) | pkt[l3 + 3]);
  for (size_t k = 0; k < rules.size(); ++k) {
    const FlatRule& r = rules[k];
    bool hit = r.protocol == protocol && r.port == port;
    for (int i = 0; i < 4 && hit; ++i) hit = (src[i] & r.mask[i]) == (r.address[i] & r.mask[i]);
    if (hit) return static_cast<int>(k);
  }
  return -1;
}

// Nanoseconds per call of `f`, over enough calls to take about 20 ms.
template <class F>
double nanosPerCall(F f) {
  using Clock = std::chrono::steady_clock;
  size_t calls = 0;
  const Clock::time_point start = Clock::now();
  Clock::duration spent{};
  while (spent < std::chrono::milliseconds(20)) {
    for (int i = 0; i < 64; ++i) f();
    calls += 64;
    spent = Clock::now() - start;
  }
  return std::chrono::duration<double, std::nano>(spent).count() / static_cast<double>(calls);
}

// Arg 0: IPv4, 1: IPv6. Range 1: 0 the last rule matches, 1 none does.
void BM_MatchLargeAcl(benchmark::State& state) {
  const bool ipv6 = state.range(0) != 0;
  const bool none = state.range(1) != 0;
  const Zel::Ptr<Acl::AclConfig> acl = largeAcl(ipv6 ? Acl::ipv6() : Acl::ip());
  const Zel::PtrConst<Acl::AclConfig> constAcl = acl;
  const std::vector<uint8_t> bytes = packet(ipv6, none ? kRules : kRules - 1);
  const size_t l3 = ipv6 ? 40 : 20;
  const Mivo::IpHdr ip = Mivo::IpHdr::at(bytes.data(), bytes.size());
  const Mivo::Ip6Hdr ip6 = Mivo::Ip6Hdr::at(bytes.data(), bytes.size());
  const Mivo::TcpHdr tcp = Mivo::TcpHdr::at(bytes.data() + l3, bytes.size() - l3);
  Acl::IpRuleConfig rule;
  Acl::Ip6RuleConfig rule6;
  auto match = [&] {
    return ipv6
               ? Vantor::matchesIp6Acl(ip6, Mivo::Icmp6Hdr(), tcp, Mivo::UdpHdr(), constAcl, &rule6)
               : Vantor::matchesIpAcl(ip, Mivo::IcmpHdr(), tcp, Mivo::UdpHdr(), constAcl, &rule);
  };
  if (match() == none) {
    state.SkipWithError("the packet does not meet the rule it was made for");
    return;
  }
  const std::vector<FlatRule> flat = flatRules(ipv6);
  if ((flatMatch(flat, bytes.data(), ipv6) < 0) != none) {
    state.SkipWithError("the floor does not agree with the matcher");
    return;
  }
  const double floorNs =
      nanosPerCall([&] { benchmark::DoNotOptimize(flatMatch(flat, bytes.data(), ipv6)); });

  const size_t before = VantorTest::allocations;
  for (auto _ : state) benchmark::DoNotOptimize(match());
  const size_t allocs = VantorTest::allocations - before;
  const double matchNs = nanosPerCall([&] { benchmark::DoNotOptimize(match()); });
  state.counters["floor_ns"] = floorNs;
  state.counters["ratio"] = matchNs / floorNs;
  state.counters["allocs"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  if (allocs != 0) state.SkipWithError("matching allocated");
}
BENCHMARK(BM_MatchLargeAcl)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"ipv6", "none"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

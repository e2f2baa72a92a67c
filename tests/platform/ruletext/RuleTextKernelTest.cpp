/*
 * Checks rule texts against a real kernel in throwaway network namespaces. One test loads the
 * whole case table through the restore tools and compares what iptables-save prints for each
 * chain. The other two install a chain of probe rules in one namespace, send packets to it from a
 * second one over a veth pair, and compare the packet counters of the rules. Each packet is
 * received before the counters are read, because the arrival at a socket proves that INPUT has
 * already counted it. Probes and counters are matched by position, so the order of a probe list
 * matters.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cstring>
#include <set>

#include "RuleTextCases.h"
#include "aclutils/RuleText.h"
#include "netns/SocketAt.h"
#include "netns/UniqueFd.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace {

using RuleTextTest::TextCase;
using VantorTest::IpFamily;
using VantorTest::TestNetns;
using VantorTest::VethPair;

// Names that get no declaration line: chains the filter table already has, and targets. Declaring
// ACCEPT, for instance, would ask for a user chain with the name of a verdict.
const std::set<std::string> kBuiltIn = {"INPUT", "FORWARD", "OUTPUT", "ACCEPT",
                                        "DROP",  "NFLOG",   "LOG"};

// Reports a failure itself, with the tool's error output and the full input, and also returns it
// so that the caller can stop. With --noflush, rules already in the table stay.
bool restore(const TestNetns& ns, IpFamily family, const std::string& text) {
  const std::string tool =
      family == IpFamily::ipv4 ? "iptables-legacy-restore" : "ip6tables-legacy-restore";
  const VantorTest::RunResult r =
      VantorTest::runIn(ns.name(), {VantorTest::systemTool(tool), "--noflush"}, text);
  EXPECT_EQ(r.exitStatus, 0) << r.err << "\n" << text;
  return r.exitStatus == 0;
}

// The chain a rule text jumps to: the word after its last " -j ".
std::string jumpOf(const std::string& text) {
  // The + 4 skips " -j " itself, so the text must contain a jump. "-A SSH_5acl -s fe80::/10 -j
  // LOG_DENY_SSH_5acl" gives LOG_DENY_SSH_5acl, and " -j NFLOG --nflog-group 2" gives NFLOG.
  // Without a later blank or line feed, the rest of the text is taken.
  const size_t at = text.rfind(" -j ") + 4;
  return text.substr(at, text.find_first_of(" \n", at) - at);
}

// Loads every case of one family into a fresh namespace in one restore text
// and checks that each call became exactly one kernel rule, as expected.
void loadAndCompare(const std::vector<TextCase>& cases, IpFamily family) {
  TestNetns ns;
  // The vector keeps the order for the declarations and the later comparison; the set beside it
  // keeps a chain from being listed twice.
  std::vector<std::string> chains;  // in first-use order
  std::set<std::string> declared;
  std::string rules;
  for (const TextCase& c : cases) {
    const AclUtils::RuleTextResult r =
        AclUtils::ruleText(c.call.rule, c.call.intf, c.call.direction, c.call.logAllowed,
                           c.call.target, c.call.chain, c.call.logOptions);
    ASSERT_TRUE(r.ok) << c.label << ": " << r.error;
    // Log options bring their own line feed; a second one would add an empty line.
    rules += r.text + (c.call.logOptions.empty() ? "\n" : "");
    // A jump target must exist as well as the chain holding the rule, or the tool refuses the
    // input.
    for (const std::string& chain : {c.call.chain, jumpOf(r.text)}) {
      if (declared.insert(chain).second) chains.push_back(chain);
    }
  }
  std::string text = "*filter\n";
  for (const std::string& chain : chains) {
    // A line such as ":LOG_DENY_SSH_5acl -" creates a user chain; the dash stands where a built-in
    // chain has its policy.
    if (!kBuiltIn.count(chain)) text += ":" + chain + " -\n";
  }
  // All rules sit before a single COMMIT, so one bad rule keeps the entire table out.
  ASSERT_TRUE(restore(ns, family, text + rules + "COMMIT\n"));
  const std::string save = VantorTest::iptablesSave(ns.name(), family);
  for (const std::string& chain : chains) {
    // Rules are appended in case order, so the chain must print them in that order. Comparing
    // whole lists also shows a rule that was lost, doubled or split in two. For a chain that is
    // just a jump target the list stays empty.
    std::vector<std::string> expected;
    for (const TextCase& c : cases) {
      if (c.call.chain == chain) expected.push_back(c.saved.empty() ? c.text : c.saved);
    }
    EXPECT_EQ(VantorTest::chainRules(save, chain), expected) << "chain " << chain;
  }
}

TEST(RuleTextKernelTest, EveryTableRuleLoadsAsOneKernelRuleOfTheSameText) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  std::vector<TextCase> ipv4;
  std::vector<TextCase> ipv6;
  // The temporary vector lives until the loop ends, so its cases can be moved out. Each family
  // needs its own restore tool, hence the split.
  for (TextCase& c : RuleTextTest::textCases()) {
    (c.call.rule.aclType() == Acl::AclType::ip ? ipv4 : ipv6).push_back(std::move(c));
  }
  // An ASSERT in the helper leaves just the helper, so the IPv6 cases still run when the IPv4 ones
  // fail.
  loadAndCompare(ipv4, IpFamily::ipv4);
  loadAndCompare(ipv6, IpFamily::ipv6);
}

// ---- packets across a veth pair --------------------------------------------

struct Probe {
  const char* label;
  Acl::RuleConfig rule;
  int64_t packets;  // expected packet count; -1 when the test checks it itself
};

// Rules of a control-plane chain whose permit jump enters an empty chain and
// comes back, so every rule sees every packet that reaches the chain.
void installProbes(const TestNetns& ns, IpFamily family, const std::vector<Probe>& probes) {
  // Nothing stands before the jump in INPUT. A packet that falls off the end of 5acl returns there
  // and meets the ACCEPT policy of a fresh namespace, so the sockets still get their traffic.
  std::string text = "*filter\n:5acl -\n:SERVICE_5acl -\n-A INPUT -j 5acl\n";
  for (const Probe& p : probes) {
    const AclUtils::RuleTextResult r =
        AclUtils::ruleText(p.rule, "", Acl::AclDirection::in, true, Acl::AclTarget::cp, "5acl", "");
    // Leaves this helper but not the test; the missing rules then show up as a wrong number of
    // counters in probeCounts.
    ASSERT_TRUE(r.ok) << p.label << ": " << r.error;
    text += r.text + "\n";
  }
  ASSERT_TRUE(restore(ns, family, text + "COMMIT\n"));
}

// Compares the counter of the n-th rule with the n-th probe and returns the raw counts, which a
// caller needs for probes marked -1.
std::vector<uint64_t> probeCounts(const TestNetns& ns, IpFamily family,
                                  const std::vector<Probe>& probes) {
  std::vector<uint64_t> counts;
  for (const VantorTest::RuleCounters& c : VantorTest::chainCounters(ns.name(), family, "5acl")) {
    counts.push_back(c.packets);
  }
  EXPECT_EQ(counts.size(), probes.size());
  // A size mismatch is reported above without stopping, so the loop must stay inside both lists.
  for (size_t i = 0; i < probes.size() && i < counts.size(); ++i) {
    if (probes[i].packets >= 0) {
      EXPECT_EQ(counts[i], uint64_t(probes[i].packets)) << probes[i].label;
    }
  }
  return counts;
}

// The socket belongs to the namespace it was created in and stays there, so the calling thread can
// use sockets of both ends.
Mivo::UniqueFd socketIn(const TestNetns& ns, int domain, int type, int protocol = 0) {
  Mivo::UniqueFd fd(Mivo::socketAt(domain, type, protocol, ns.name()));
  EXPECT_TRUE(fd.valid()) << std::strerror(errno);
  // Three seconds: a packet that never arrives makes recv or accept fail instead of hanging the
  // test.
  const timeval timeout{3, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

// Takes the port in host order and converts it to network order.
sockaddr_in v4Address(const char* address, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &sa.sin_addr);
  return sa;
}

sockaddr_in6 v6Address(const char* address, uint16_t port) {
  sockaddr_in6 sa{};
  sa.sin6_family = AF_INET6;
  sa.sin6_port = htons(port);
  ::inet_pton(AF_INET6, address, &sa.sin6_addr);
  return sa;
}

// Being a template on the address type, it passes the right length for both families through
// sizeof.
template <typename Address>
Mivo::UniqueFd listening(const TestNetns& ns, int domain, int type, const Address& address) {
  Mivo::UniqueFd fd = socketIn(ns, domain, type);
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  // Datagram sockets are ready once bound; listen applies to the stream type.
  if (type == SOCK_STREAM) {
    EXPECT_EQ(::listen(fd.get(), 4), 0);
  }
  return fd;
}

template <typename Address>
void sendDatagram(int fd, const Address& to, const void* data, size_t size) {
  EXPECT_EQ(::sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
            ssize_t(size))
      << std::strerror(errno);
}

// Waits for one datagram: once it is read, the kernel has run it through INPUT.
void receiveOne(int fd) {
  // The content is not looked at, so a longer datagram could be cut here without harm to the
  // check.
  char buffer[256];
  EXPECT_GT(::recv(fd, buffer, sizeof buffer, 0), 0) << std::strerror(errno);
}

// An echo request of one ICMP socket, answered through another.
void pingOnce(const TestNetns& from, const char* to) {
  // A raw ICMP socket sends the bytes as given, so the header and its checksum are built by hand.
  // The kernel at the far end answers.
  Mivo::UniqueFd fd = socketIn(from, AF_INET, SOCK_RAW, IPPROTO_ICMP);
  std::array<uint8_t, 8> echo = {8, 0, 0, 0, 0x12, 0x34, 0, 1};
  // Internet checksum: add the 16-bit words with the checksum field at zero, fold the carry back
  // in and invert. Here 0x0800 + 0x0000 + 0x1234 + 0x0001 = 0x1a35, inverted 0xe5ca, stored high
  // byte first.
  uint32_t sum = 0;
  for (size_t i = 0; i < echo.size(); i += 2) sum += uint32_t(echo[i] << 8 | echo[i + 1]);
  sum = (sum & 0xffff) + (sum >> 16);
  const uint16_t check = static_cast<uint16_t>(~sum);
  echo[2] = uint8_t(check >> 8);
  echo[3] = uint8_t(check & 0xff);
  // ICMP has no ports, so the port is 0.
  sendDatagram(fd.get(), v4Address(to, 0), echo.data(), echo.size());
  receiveOne(fd.get());  // the reply, with its IP header
}

using Acl::PortSpec;
using Acl::TtlSpec;
using RuleTextTest::v4;
using RuleTextTest::v6;
constexpr Acl::AclAction permit = Acl::AclAction::permit;

// Sets the protocol before the caller's criteria, since port criteria are refused without tcp or
// udp.
Acl::RuleConfig udp4(const std::function<void(Acl::IpFilter&)>& set) {
  return v4(permit, false, [&](Acl::IpFilter& f) {
    f.protocolIs(17);
    set(f);
  });
}

TEST(RuleTextKernelTest, Ipv4PacketsCountOnTheRulesTheyMatch) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  TestNetns a;
  TestNetns b;
  VethPair link(a, "192.0.2.1/24", b, "192.0.2.2/24");
  const auto addr = [](const char* address, const char* mask) {
    return Mivo::IpAddrWithFullMask(Mivo::IpAddr(address), Mivo::IpAddr(mask));
  };
  const auto tcp6000 = [](const std::function<void(Acl::IpFilter&)>& set) {
    return v4(permit, false, [&](Acl::IpFilter& f) {
      f.protocolIs(6);
      f.dportIs(PortSpec::eq({6000}));
      set(f);
    });
  };
  const std::vector<Probe> probes = {
      {"port list", udp4([](auto& f) {
         // Of the four datagrams sent below, two go to 5000 and one to 5002, which makes 3.
         f.dportIs(PortSpec::eq({5000, 5002}));
       }),
       3},
      {"port neq", udp4([](auto& f) { f.dportIs(PortSpec::neq({5000})); }), 2},
      {"port gt", udp4([](auto& f) { f.dportIs(PortSpec::gt(5001)); }), 1},
      {"no port admitted", udp4([](auto& f) { f.dportIs(PortSpec::gt(65535)); }), 0},
      {"odd mask hits", udp4([&](auto& f) { f.destinationIs(addr("10.0.2.2", "0.255.255.255")); }),
       4},
      {"odd mask misses", udp4([&](auto& f) { f.destinationIs(addr("192.0.2.3", "255.0.0.255")); }),
       0},
      {"source prefix", udp4([](auto& f) { f.sourceIs(Mivo::IpAddrWithFullMask("192.0.2.0/24")); }),
       4},
      {"ttl lt", udp4([](auto& f) { f.ttlIs(TtlSpec(TtlSpec::operLt, 10)); }), 1},
      {"ttl neq", udp4([](auto& f) { f.ttlIs(TtlSpec(TtlSpec::operNeq, 64)); }), 1},
      {"echo request",
       v4(permit, false,
          [](auto& f) {
            f.icmpTypeIs(8);
            f.icmpCodeIs(0);
          }),
       1},
      {"echo request of another code",
       v4(permit, false,
          [](auto& f) {
            // The ping carries code 0, so a rule for the same type with code 1 must not count it.
            f.icmpTypeIs(8);
            f.icmpCodeIs(1);
          }),
       0},
      {"every tcp packet", tcp6000([](auto&) {}), -1},
      {"syn", tcp6000([](auto& f) { f.tcpFlagsIs(Acl::IpFilterBase::tcpSyn); }), 1},
      {"established", tcp6000([](auto& f) { f.establishedIs(true); }), -1},
      {"syn of any protocol",
       v4(permit, false, [](auto& f) { f.tcpFlagsIs(Acl::IpFilterBase::tcpSyn); }), 1},
  };
  // The rules must be in place before the first packet, or the counts come out too low.
  installProbes(b, IpFamily::ipv4, probes);

  Mivo::UniqueFd sender = socketIn(a, AF_INET, SOCK_DGRAM);
  std::array<Mivo::UniqueFd, 3> receivers;
  for (uint16_t i = 0; i < 3; ++i) {
    receivers[i] = listening(b, AF_INET, SOCK_DGRAM, v4Address("0.0.0.0", uint16_t(5000 + i)));
  }
  // Port and TTL of each datagram. The last one repeats port 5000 with TTL 5, which alone
  // satisfies "lt 10" and "neq 64".
  const std::pair<uint16_t, int> sends[] = {{5000, 64}, {5001, 64}, {5002, 64}, {5000, 5}};
  for (const auto& [port, ttl] : sends) {
    ::setsockopt(sender.get(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    sendDatagram(sender.get(), v4Address("192.0.2.2", port), "x", 1);
    receiveOne(receivers[port - 5000].get());
  }
  pingOnce(a, "192.0.2.2");
  Mivo::UniqueFd server = listening(b, AF_INET, SOCK_STREAM, v4Address("192.0.2.2", 6000));
  Mivo::UniqueFd client = socketIn(a, AF_INET, SOCK_STREAM);
  const sockaddr_in to = v4Address("192.0.2.2", 6000);
  // connect returns once the SYN is answered; the last ACK of the handshake may still be on its
  // way, so the counters are read after accept.
  ASSERT_EQ(::connect(client.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0)
      << std::strerror(errno);
  Mivo::UniqueFd accepted(
      ::accept(server.get(), nullptr, nullptr));  // the handshake's ACK has arrived
  ASSERT_TRUE(accepted.valid()) << std::strerror(errno);

  const std::vector<uint64_t> counts = probeCounts(b, IpFamily::ipv4, probes);
  // Stops before the fixed indexes below could run past the end.
  ASSERT_EQ(counts.size(), probes.size());
  // Index 11 is "every tcp packet" and 13 is "established"; a probe inserted before them shifts
  // both numbers.
  EXPECT_GE(counts[11], 2u);              // SYN and the handshake's ACK at least
  EXPECT_EQ(counts[13], counts[11] - 1);  // every one of them but the SYN
}

Acl::RuleConfig udp6(const std::function<void(Acl::Ip6Filter&)>& set) {
  return v6(permit, false, [&](Acl::Ip6Filter& f) {
    f.protocolIs(17);
    set(f);
  });
}

TEST(RuleTextKernelTest, Ipv6PacketsCountOnTheRulesTheyMatch) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  TestNetns a;
  TestNetns b;
  VethPair link(a, "", b, "");
  // The addresses are added with nodad, because an address still under duplicate detection cannot
  // be used by the sockets right away.
  VantorTest::ipCommand(
      {"-n", a.name(), "addr", "add", "2001:db8::1/64", "dev", link.nameA(), "nodad"});
  VantorTest::ipCommand(
      {"-n", b.name(), "addr", "add", "2001:db8::2/64", "dev", link.nameB(), "nodad"});
  const auto prefix = [](const char* text) { return Mivo::Ip6AddrWithMask(text); };
  const std::vector<Probe> probes = {
      {"hop limit lt", udp6([](auto& f) { f.ttlIs(TtlSpec(TtlSpec::operLt, 10)); }), 1},
      {"hop limit eq", udp6([](auto& f) { f.ttlIs(TtlSpec(TtlSpec::operEq, 64)); }), 2},
      {"source prefix hits", udp6([&](auto& f) { f.sourceIs(prefix("2001:db8::/64")); }), 3},
      {"source prefix misses", udp6([&](auto& f) { f.sourceIs(prefix("2001:db8:1::/48")); }), 0},
      {"port list", udp6([](auto& f) {
         // Nothing is sent to 7000, so the one datagram to 5001 accounts for the count of 1.
         f.dportIs(PortSpec::eq({7000, 5001}));
       }),
       1},
      {"port neq", udp6([](auto& f) { f.dportIs(PortSpec::neq({5000})); }), 1},
  };
  installProbes(b, IpFamily::ipv6, probes);

  Mivo::UniqueFd sender = socketIn(a, AF_INET6, SOCK_DGRAM);
  std::array<Mivo::UniqueFd, 2> receivers;
  for (uint16_t i = 0; i < 2; ++i) {
    receivers[i] = listening(b, AF_INET6, SOCK_DGRAM, v6Address("::", uint16_t(5000 + i)));
  }
  // Two datagrams leave with hop limit 64 and one with 5, giving 2 for "eq 64" and 1 for "lt 10".
  const std::pair<uint16_t, int> sends[] = {{5000, 64}, {5001, 64}, {5000, 5}};
  for (const auto& [port, hops] : sends) {
    ::setsockopt(sender.get(), IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hops, sizeof hops);
    sendDatagram(sender.get(), v6Address("2001:db8::2", port), "x", 1);
    receiveOne(receivers[port - 5000].get());
  }
  // No probe here is marked -1, so the returned counts are not needed.
  probeCounts(b, IpFamily::ipv6, probes);
}

}  // namespace

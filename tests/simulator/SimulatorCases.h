/*
 * Turns one Case into what a test needs: packet bytes from buildPacket, header views from Views,
 * and a rule record from ipRule or ip6Rule. Views takes the family, the protocol and the fragment
 * offset from the case and not from the bytes, so both must come from the same case. Packet specs
 * pass through v4 or v6 before they enter the table, since buildPacket parses both addresses
 * without testing for an empty one. The functions are inline or templates and the table is a
 * function-local static, so several sources of one program can include this and share one table.
 */
#pragma once
// The table of (rule, packet, expected match) that the software matcher is
// held to, shared by its unit tests and by the kernel test that loads the
// same rules through the programmer and sends the same packets.
//
// A packet is described as an ACL chain sees it (for a forwarded packet:
// after the TTL / hop limit was lowered). buildPacket lays it out as bytes
// (network header onwards) in a buffer of exactly its size, and Views makes
// the header views the loggers would pass: the transport or ICMP view only
// when the protocol says so and the packet is not a non-first fragment.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "acl/Ip6RuleConfig.h"
#include "acl/IpRuleConfig.h"
#include "mivo/Ip6Addr.h"
#include "mivo/Ip6AddrWithMask.h"
#include "mivo/IpAddr.h"
#include "mivo/IpAddrWithFullMask.h"
#include "packet/Icmp6Hdr.h"
#include "packet/IcmpHdr.h"
#include "packet/Ip6Hdr.h"
#include "packet/IpChecksum.h"
#include "packet/IpHdr.h"
#include "packet/TcpHdr.h"
#include "packet/UdpHdr.h"
#include "simulator/PacketViews.h"

namespace VantorTest::Simulator {

// Protocol numbers as they stand in the IPv4 protocol field and the IPv6 next header field.
constexpr uint8_t kIcmp = 1;
constexpr uint8_t kTcp = 6;
constexpr uint8_t kUdp = 17;
constexpr uint8_t kIcmp6 = 58;
// Bit positions in byte 13 of the TCP header; buildPacket writes them there unchanged, and rules
// use the same bits.
constexpr uint8_t kFin = 0x01, kSyn = 0x02, kRst = 0x04, kPsh = 0x08, kAck = 0x10, kUrg = 0x20;

// One rule's criteria, for either family ("" addresses: any).
struct RuleSpec {
  std::string source{};
  std::string destination{};
  // 0 stands for any protocol: a default rule matches the default TCP packet.
  uint8_t protocol = 0;
  Acl::PortSpec sport{};
  Acl::PortSpec dport{};
  // Each of the six low flags that is set here must be set in the packet, and others may be set as
  // well. A higher bit such as 0x40 is not compared, but it still makes the rule miss a packet
  // that is not TCP.
  uint32_t tcpFlags = 0;
  // Met by ACK or RST, missed by a lone SYN or when no TCP header is there. It is consulted only
  // if the rule's protocol is TCP; with protocol 0 even a lone SYN passes.
  bool established = false;
  // Consulted for IPv4 only, where a TCP packet with just SYN fails it.
  bool tracked = false;
  // 16 bits wide although the packet field has 8, which leaves room for a value that means "not
  // tested".
  uint16_t icmpType = Acl::IpFilterBase::icmpAny;
  // Looked at only when a type is set: a rule with code 3 and any type still matches a packet with
  // code 0.
  uint16_t icmpCode = Acl::IpFilterBase::icmpAny;
  // Tested for IPv6 only. An IPv4 rule asking for a TTL equal to 1 matches a packet whose TTL is
  // 64, and an IPv6 rule with an unknown operator matches too.
  Acl::TtlSpec ttl{};
  bool fragments = false;  // IPv4 only
};

// The defaults describe a TCP segment with only ACK set, from port 40000 to port 80, so a case
// spells out just what it varies. Fields of other protocols are ignored by buildPacket.
struct PacketSpec {
  std::string source{};
  std::string destination{};
  uint8_t protocol = kTcp;
  uint16_t sport = 40000;
  uint16_t dport = 80;
  uint8_t tcpFlags = kAck;
  uint8_t icmpType = 8;
  uint8_t icmpCode = 0;
  uint8_t hopLimit = 64;        // IPv4 TTL or IPv6 hop limit
  uint16_t fragmentOffset = 0;  // IPv4, in units of 8 bytes
  // Only the first 4 bytes of the transport header are there: too few for
  // a view, so the matcher gets none.
  bool cut = false;
};

struct Case {
  const char* name;
  bool ipv6;
  RuleSpec rule;
  PacketSpec packet;
  // The result expected of the software matcher; it holds for the kernel as well only where the
  // next flag is true.
  bool matches;
  // One kernel rule has the same meaning (see the rule text's header).
  bool kernel = true;
};

// Test output names a case by its name.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Writes high byte first, the order of network headers. There is no bounds check: the caller must
// make sure that at + 1 lies in the buffer.
inline void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

// An IPv6 case is never a fragment, whatever its offset says, since buildPacket writes no offset
// for it.
inline bool nonFirstFragment(const Case& c) { return !c.ipv6 && c.packet.fragmentOffset != 0; }

// The packet's bytes from the network header on, `ttlBonus` added to its TTL
// or hop limit (what a sender gives a router that lowers it by one).
inline std::vector<uint8_t> buildPacket(const Case& c, uint8_t ttlBonus = 0) {
  const PacketSpec& p = c.packet;
  const size_t l3 = c.ipv6 ? 40 : 20;
  // A transport header (TCP 20 bytes, any other 8) and 8 bytes of payload;
  // a non-first fragment carries 16 bytes of payload only.
  size_t l4 = p.protocol == kTcp && !nonFirstFragment(c) ? 20 : 8;
  // Over IPv4 a TCP packet takes 20 + 20 + 8 = 48 bytes, UDP or ICMP 20 + 8 + 8 = 36, and a cut
  // one 20 + 4 = 24. The zero fill matters: fields not written below are meant to read as 0.
  std::vector<uint8_t> b(p.cut ? l3 + 4 : l3 + l4 + 8, 0);
  // The sum is reduced to 8 bits: 64 + 1 gives 65, but 255 + 1 would give 0. It is formed before
  // the header is written, so the IPv4 checksum covers the raised value.
  const uint8_t ttl = static_cast<uint8_t>(p.hopLimit + ttlBonus);
  if (c.ipv6) {
    // Version 6 in the high four bits; traffic class and flow label stay 0.
    b[0] = 0x60;
    // The IPv6 length leaves out the 40-byte header, so a TCP packet says 28; the IPv4 length
    // below includes its header and says 48.
    put16(b, 4, static_cast<uint16_t>(b.size() - l3));
    b[6] = p.protocol;
    b[7] = ttl;
    const Mivo::Ip6Addr src(p.source), dst(p.destination);
    for (size_t i = 0; i < 16; ++i) {
      b[8 + i] = src.byte(i);
      b[24 + i] = dst.byte(i);
    }
  } else {
    // Version 4 and a header length of 5 words of 4 bytes, which is the 20 used for l3.
    b[0] = 0x45;
    put16(b, 2, static_cast<uint16_t>(b.size()));
    put16(b, 4, 0x1234);
    // The offset fills the low 13 bits; the mask keeps the flag bits above it 0, so even a
    // fragment never announces more fragments.
    put16(b, 6, p.fragmentOffset & 0x1fff);
    b[8] = ttl;
    b[9] = p.protocol;
    const uint32_t src = Mivo::IpAddr(p.source).value(), dst = Mivo::IpAddr(p.destination).value();
    put16(b, 12, static_cast<uint16_t>(src >> 16));
    put16(b, 14, static_cast<uint16_t>(src));
    put16(b, 16, static_cast<uint16_t>(dst >> 16));
    put16(b, 18, static_cast<uint16_t>(dst));
    // Must come after the other header fields and while bytes 10 and 11 are still 0, because the
    // sum runs over the whole header including its own place.
    put16(b, 10, Mivo::IpChecksum::over(b.data(), 20).value());
  }
  // What follows the network header of a later fragment is payload, so it stays zero and gets no
  // ports.
  if (nonFirstFragment(c)) return b;
  if (p.protocol == kTcp || p.protocol == kUdp) {
    // TCP and UDP both keep their ports in the first 4 bytes, which is why even a cut packet has
    // room for them.
    put16(b, l3, p.sport);
    put16(b, l3 + 2, p.dport);
  }
  // The writes below reach past the 4 transport bytes that a cut packet has, for example to t[13].
  if (p.cut) return b;
  uint8_t* const t = b.data() + l3;
  if (p.protocol == kTcp) {
    // The TCP header length of 5 words sits in the high four bits, giving 0x50 for 20 bytes
    // without options.
    t[12] = 5 << 4;
    t[13] = p.tcpFlags;
    put16(b, l3 + 14, 1024);
  } else if (p.protocol == kUdp) {
    // The UDP length counts header and payload: 8 + 8 = 16.
    put16(b, l3 + 4, static_cast<uint16_t>(l4 + 8));
  } else if (p.protocol == kIcmp || p.protocol == kIcmp6) {
    t[0] = p.icmpType;
    t[1] = p.icmpCode;
  }
  return b;
}

// The header views of a packet built by buildPacket, as the loggers make them.
struct Views : Vantor::PacketViews {
  // The buffer must hold at least the whole network header, or size - l3 would wrap round to a
  // huge length. It must also outlive the views, which are made over its bytes.
  Views(const Case& c, const std::vector<uint8_t>& b) {
    const uint8_t* data = b.data();
    const size_t size = b.size();
    const size_t l3 = c.ipv6 ? 40 : 20;
    if (c.ipv6) {
      ip6 = Mivo::Ip6Hdr::at(data, size);
    } else {
      ip = Mivo::IpHdr::at(data, size);
    }
    // Leaves the transport views empty, so the matcher sees ports of 0 and does not read payload
    // as a header.
    if (nonFirstFragment(c)) return;
    const uint8_t proto = c.packet.protocol;
    // The length handed on is what remains behind the network header: 4 for a cut packet, too
    // short for a TCP header of 20.
    if (proto == kTcp) tcp = Mivo::TcpHdr::at(data + l3, size - l3);
    if (proto == kUdp) udp = Mivo::UdpHdr::at(data + l3, size - l3);
    // The family is tested as well: protocol 1 in IPv6 or 58 in IPv4 yields no ICMP view.
    if (proto == kIcmp && !c.ipv6) icmp = Mivo::IcmpHdr::at(data + l3, size - l3);
    if (proto == kIcmp6 && c.ipv6) icmp6 = Mivo::Icmp6Hdr::at(data + l3, size - l3);
  }
};

// A template because the two filter classes offer setters of the same names. Addresses and the
// fragment criterion differ by family and stay with the callers, so a new common criterion belongs
// here to reach both.
template <class Filter>
void fillBase(Filter& f, const RuleSpec& r) {
  f.protocolIs(r.protocol);
  f.sportIs(r.sport);
  f.dportIs(r.dport);
  f.tcpFlagsIs(r.tcpFlags);
  f.establishedIs(r.established);
  f.trackedIs(r.tracked);
  f.icmpTypeIs(r.icmpType);
  f.icmpCodeIs(r.icmpCode);
  f.ttlIs(r.ttl);
}

// Deny with logging is the default because the default rule, which a miss leaves in the record,
// permits without logging; a copied rule can thus be told from it.
inline Acl::IpRuleConfig ipRule(const RuleSpec& r, Acl::AclAction action = Acl::deny(),
                                bool log = true) {
  Acl::IpFilter f;
  fillBase(f, r);
  if (!r.source.empty()) f.sourceIs(Mivo::IpAddrWithFullMask(r.source));
  if (!r.destination.empty()) f.destinationIs(Mivo::IpAddrWithFullMask(r.destination));
  f.fragmentsIs(r.fragments);
  return Acl::IpRuleConfig(action, log, f);
}

// The fragments flag of the spec is dropped here, as an IPv6 rule has no such criterion.
inline Acl::Ip6RuleConfig ip6Rule(const RuleSpec& r, Acl::AclAction action = Acl::deny(),
                                  bool log = true) {
  Acl::Ip6Filter f;
  fillBase(f, r);
  if (!r.source.empty()) f.sourceIs(Mivo::Ip6AddrWithMask(r.source));
  if (!r.destination.empty()) f.destinationIs(Mivo::Ip6AddrWithMask(r.destination));
  return Acl::Ip6RuleConfig(action, log, f);
}

// IPv4 packets go from 198.51.100.0/24 to 203.0.113.0/24, IPv6 ones from
// 2001:db8:1::/64 to 2001:db8:2::/64: addresses a router forwards.
inline PacketSpec v4(PacketSpec p) {
  // Fills only what is empty, so a case can override one address and keep the default for the
  // other.
  if (p.source.empty()) p.source = "198.51.100.7";
  if (p.destination.empty()) p.destination = "203.0.113.9";
  return p;
}
inline PacketSpec v6(PacketSpec p) {
  // The defaults end in ::7 and ::9, and several IPv6 cases depend on those values, so changing
  // them changes expected results.
  if (p.source.empty()) p.source = "2001:db8:1::7";
  if (p.destination.empty()) p.destination = "2001:db8:2::9";
  return p;
}

// Built on the first call and then shared, so references and indexes into it stay valid for the
// rest of the run. The names also become test names: each must be unique and made of letters and
// digits.
inline const std::vector<Case>& cases() {
  using Acl::PortSpec;
  static const std::vector<Case> table = {
      // ---- IPv4 ----
      {"V4AnyRuleMatches", false, {}, v4({}), true},
      {"V4ProtocolEqual", false, {.protocol = kUdp}, v4({.protocol = kUdp}), true},
      {"V4ProtocolDiffers", false, {.protocol = kUdp}, v4({}), false},
      {"V4SourcePrefix", false, {.source = "198.51.100.0/24"}, v4({}), true},
      {"V4SourceOutsidePrefix", false, {.source = "198.51.101.0/24"}, v4({}), false},
      {"V4NonContiguousMaskIn",
       false,
       {.source = "198.0.100.0/255.0.255.0"},
       v4({.source = "198.51.100.200"}),
       true},
      {"V4NonContiguousMaskOut",
       false,
       {.source = "198.0.100.0/255.0.255.0"},
       v4({.source = "198.51.101.200"}),
       false},
      {"V4DestinationHost", false, {.destination = "203.0.113.9/32"}, v4({}), true},
      {"V4DestinationOtherHost", false, {.destination = "203.0.113.8/32"}, v4({}), false},
      {"V4DportEq", false, {.protocol = kTcp, .dport = PortSpec::eq({22, 80})}, v4({}), true},
      {"V4DportEqMiss", false, {.protocol = kTcp, .dport = PortSpec::eq({22, 443})}, v4({}), false},
      {"V4SportRangeLowBound",
       false,
       {.protocol = kUdp, .sport = PortSpec::range(40000, 40010)},
       v4({.protocol = kUdp}),
       true},
      {"V4SportGtEdge",
       false,
       {.protocol = kUdp, .sport = PortSpec::gt(40000)},
       v4({.protocol = kUdp}),
       false},
      {"V4DportLt", false, {.protocol = kTcp, .dport = PortSpec::lt(81)}, v4({}), true},
      {"V4DportNeq", false, {.protocol = kTcp, .dport = PortSpec::neq({80})}, v4({}), false},
      {"V4DportNeqOther",
       false,
       {.protocol = kTcp, .dport = PortSpec::neq({22, 23})},
       v4({}),
       true},
      {"V4TcpFlagsSynPresent",
       false,
       {.protocol = kTcp, .tcpFlags = kSyn},
       v4({.tcpFlags = kSyn}),
       true},
      {"V4TcpFlagsSynAckNeedsBoth",
       false,
       {.protocol = kTcp, .tcpFlags = kSyn | kAck},
       v4({.tcpFlags = kSyn}),
       false},
      {"V4TcpFlagsAllSix",
       false,
       {.protocol = kTcp, .tcpFlags = kFin | kSyn | kRst | kPsh | kAck | kUrg},
       v4({.tcpFlags = kFin | kSyn | kRst | kPsh | kAck | kUrg}),
       true},
      {"V4TcpFlagsUrgMissing",
       false,
       {.protocol = kTcp, .tcpFlags = kPsh | kUrg},
       v4({.tcpFlags = kPsh | kAck}),
       false},
      {"V4TcpFlagsOnUdp", false, {.tcpFlags = kSyn}, v4({.protocol = kUdp}), false, false},
      {"V4HighFlagBitsTcp", false, {.protocol = kTcp, .tcpFlags = 0x40}, v4({.tcpFlags = 0}), true},
      {"V4HighFlagBitsNonTcp", false, {.tcpFlags = 0x40}, v4({.protocol = kUdp}), false, false},
      {"V4EstablishedAck",
       false,
       {.protocol = kTcp, .established = true},
       v4({.tcpFlags = kAck}),
       true},
      {"V4EstablishedRst",
       false,
       {.protocol = kTcp, .established = true},
       v4({.tcpFlags = kRst}),
       true},
      {"V4EstablishedSynOnly",
       false,
       {.protocol = kTcp, .established = true},
       v4({.tcpFlags = kSyn}),
       false},
      {"V4TrackedSynOnly",
       false,
       {.protocol = kTcp, .tracked = true},
       v4({.tcpFlags = kSyn}),
       false},
      {"V4EstablishedNotTestedForAnyProtocol",
       false,
       {.established = true},
       v4({.tcpFlags = kSyn}),
       true},
      {"V4IcmpType", false, {.protocol = kIcmp, .icmpType = 8}, v4({.protocol = kIcmp}), true},
      {"V4IcmpTypeDiffers",
       false,
       {.protocol = kIcmp, .icmpType = 0},
       v4({.protocol = kIcmp}),
       false},
      {"V4IcmpTypeAndCode",
       false,
       {.protocol = kIcmp, .icmpType = 3, .icmpCode = 4},
       v4({.protocol = kIcmp, .icmpType = 3, .icmpCode = 4}),
       true},
      {"V4IcmpCodeDiffers",
       false,
       {.protocol = kIcmp, .icmpType = 3, .icmpCode = 4},
       v4({.protocol = kIcmp, .icmpType = 3, .icmpCode = 1}),
       false},
      {"V4IcmpAnyTypeIgnoresCode",
       false,
       {.protocol = kIcmp, .icmpCode = 3},
       v4({.protocol = kIcmp, .icmpType = 0, .icmpCode = 0}),
       true},
      {"V4IcmpTypeWithoutIcmp", false, {.icmpType = 8}, v4({}), false, false},
      // The programmer installs no rule for non-first fragments.
      {"V4FragmentsNonFirst", false, {.fragments = true}, v4({.fragmentOffset = 100}), true, false},
      {"V4FragmentsHead", false, {.fragments = true}, v4({}), false, false},
      // A non-first fragment has ports 0 here; the kernel never applies port
      // criteria to one.
      {"V4NonFirstFragmentHasPortZero",
       false,
       {.protocol = kTcp, .dport = PortSpec::lt(1)},
       v4({.fragmentOffset = 100}),
       true,
       false},
      {"V4CutTcpHeaderHasPortZero",
       false,
       {.protocol = kTcp, .dport = PortSpec::eq({0})},
       v4({.cut = true}),
       true,
       false},
      {"V4EstablishedWithoutTcpHeader",
       false,
       {.protocol = kTcp, .established = true},
       v4({.fragmentOffset = 100}),
       false,
       false},
      {"V4TtlNotTested",
       false,
       {.ttl = Acl::TtlSpec(Acl::TtlSpec::operEq, 1)},
       v4({}),
       true,
       false},
      // ---- IPv6 ----
      {"V6AnyRuleMatches", true, {}, v6({}), true},
      {"V6NextHeader", true, {.protocol = kUdp}, v6({.protocol = kUdp}), true},
      {"V6NextHeaderDiffers", true, {.protocol = kUdp}, v6({}), false},
      {"V6SourcePrefix", true, {.source = "2001:db8:1::/48"}, v6({}), true},
      {"V6SourceOutside", true, {.source = "2001:db8:3::/48"}, v6({}), false},
      {"V6DestinationHost", true, {.destination = "2001:db8:2::9/128"}, v6({}), true},
      {"V6DestinationOddPrefix", true, {.destination = "2001:db8:2::8/127"}, v6({}), true},
      {"V6DestinationOddPrefixMiss", true, {.destination = "2001:db8:2::a/127"}, v6({}), false},
      {"V6HopLimitEq", true, {.ttl = Acl::TtlSpec(Acl::TtlSpec::operEq, 64)}, v6({}), true},
      {"V6HopLimitGtEdge", true, {.ttl = Acl::TtlSpec(Acl::TtlSpec::operGt, 64)}, v6({}), false},
      {"V6HopLimitGt",
       true,
       {.ttl = Acl::TtlSpec(Acl::TtlSpec::operGt, 64)},
       v6({.hopLimit = 65}),
       true},
      {"V6HopLimitLt",
       true,
       {.ttl = Acl::TtlSpec(Acl::TtlSpec::operLt, 64)},
       v6({.hopLimit = 63}),
       true},
      {"V6HopLimitLtEdge", true, {.ttl = Acl::TtlSpec(Acl::TtlSpec::operLt, 64)}, v6({}), false},
      {"V6HopLimitNeq", true, {.ttl = Acl::TtlSpec(Acl::TtlSpec::operNeq, 64)}, v6({}), false},
      {"V6HopLimitUnknownOperator", true, {.ttl = Acl::TtlSpec(7, 1)}, v6({}), true, false},
      {"V6DportRange", true, {.protocol = kTcp, .dport = PortSpec::range(79, 81)}, v6({}), true},
      {"V6SportEqMiss",
       true,
       {.protocol = kUdp, .sport = PortSpec::eq({53})},
       v6({.protocol = kUdp}),
       false},
      {"V6TcpFlags",
       true,
       {.protocol = kTcp, .tcpFlags = kFin | kAck},
       v6({.tcpFlags = kFin | kAck}),
       true},
      {"V6TcpFlagsMissing", true, {.protocol = kTcp, .tcpFlags = kRst}, v6({}), false},
      {"V6EstablishedSynOnly",
       true,
       {.protocol = kTcp, .established = true},
       v6({.tcpFlags = kSyn}),
       false},
      {"V6EstablishedAck", true, {.protocol = kTcp, .established = true}, v6({}), true},
      // IPv6 does not consult tracked.
      {"V6TrackedNotTested",
       true,
       {.protocol = kTcp, .tracked = true},
       v6({.tcpFlags = kSyn}),
       true},
      {"V6Icmp6TypeCode",
       true,
       {.protocol = kIcmp6, .icmpType = 128, .icmpCode = 0},
       v6({.protocol = kIcmp6, .icmpType = 128}),
       true},
      {"V6Icmp6TypeDiffers",
       true,
       {.protocol = kIcmp6, .icmpType = 129},
       v6({.protocol = kIcmp6, .icmpType = 128}),
       false},
      {"V6Icmp6CodeDiffers",
       true,
       {.protocol = kIcmp6, .icmpType = 1, .icmpCode = 3},
       v6({.protocol = kIcmp6, .icmpType = 1, .icmpCode = 4}),
       false},
      {"V6EstablishedWithoutTcpHeader",
       true,
       {.protocol = kTcp, .established = true},
       v6({.cut = true}),
       false,
       false},
      {"V6NoPortsMeansPortZero",
       true,
       {.protocol = kIcmp6, .dport = PortSpec::eq({0})},
       v6({.protocol = kIcmp6, .icmpType = 128}),
       true,
       false},
  };
  return table;
}

}  // namespace VantorTest::Simulator

// Decoding the frames a packet-access device delivers: drops, strips, and
// the network and transport views that matching gets.

#include <gtest/gtest.h>

#include "logging/LoggedFrame.h"
#include "packet/PktManager.h"
#include "tests/logging/LoggedFrames.h"
#include "zel/Trace.h"

namespace {

using namespace LoggingTest;

// The network header found, with the transport header if one was found too.
enum View : uint8_t { none, ip, ip6, ipTcp, ipUdp, ipIcmp, ip6Tcp, ip6Udp, ip6Icmp6 };

// One frame and what decoding must make of it. For a frame that is not matchable, only that flag
// and the trace are compared.
struct Case {
  const char* name;
  FrameBytes frame;
  bool matchable;
  uint16_t etherType;
  View view;
  int vlan;           // -1: no tag
  const char* trace;  // a trace the decoding writes (nullptr: none checked)
};

// The pairs with a transport header are tested before the bare network header, which would
// otherwise hide them. A transport view of the wrong family, such as icmp6 with ip, counts as
// none.
View viewOf(const Vantor::LoggedFrame& f) {
  if (f.ip && f.tcp) return ipTcp;
  if (f.ip && f.udp) return ipUdp;
  if (f.ip && f.icmp) return ipIcmp;
  if (f.ip) return ip;
  if (f.ip6 && f.tcp) return ip6Tcp;
  if (f.ip6 && f.udp) return ip6Udp;
  if (f.ip6 && f.icmp6) return ip6Icmp6;
  if (f.ip6) return ip6;
  return none;
}

// The 46 zeros bring the frame to 60 bytes, so it is no runt and the destination address decides
// whether it is dropped.
FrameBytes withDst(std::initializer_list<uint8_t> dst, uint16_t etherType) {
  return PacketTest::ethHeader(dst, kSrcMac, etherType).zeros(46);
}

// Overwrites the checksum field, which lies 10 bytes into the IPv4 header behind the 14 bytes of
// Ethernet header.
FrameBytes badChecksum() {
  FrameBytes f = eth(0x0800).append(ipv4(6, tcp(1, 2)));
  return f.put16(14 + 10, 0x1111);
}

// A frame is unmatchable if it is shorter than 14 bytes or its outer destination is
// 01:80:c2:00:00:xx. The same address in an inner Ethernet header does not drop it. Other damage
// costs just the views from that header on: a short TCP header leaves the IPv4 view, a bad IPv4
// checksum leaves the EtherType.
TEST(LoggedFrameTest, FramesDecodeToTheViewsTheirHeadersAllow) {
  // The VLAN is the low 12 bits of the tag: 0x2064 gives 0x064 = 100. One 802.1Q tag is stripped,
  // so a double tag leaves EtherType 0x8100 and no view, and 0x88a8 is not stripped at all.
  // Protocols are traced in hex: 50 shows as 32 and 58 as 3a.
  const Case cases[] = {
      {"runt", FrameBytes().zeros(13), false, 0, none, -1, "Discarding runt packet of length 13"},
      {"bare IPv4 type", eth(0x0800), true, 0x0800, none, -1,
       "Invalid or truncated IP header: 0 bytes"},
      {"bridge group", withDst({0x01, 0x80, 0xc2, 0, 0, 0}, 0x0800), false, 0, none, -1,
       "Discarding link-local L2 control packet with DMAC 01:80:c2:00:00:00"},
      {"link-local 0e", withDst({0x01, 0x80, 0xc2, 0, 0, 0x0e}, 0x88cc), false, 0, none, -1,
       nullptr},
      {"link-local ff", withDst({0x01, 0x80, 0xc2, 0, 0, 0xff}, 0x88cc), false, 0, none, -1,
       nullptr},
      {"not link-local", withDst({0x01, 0x80, 0xc2, 0, 1, 0}, 0x88cc), true, 0x88cc, none, -1,
       "EtherType: 88cc"},
      {"tcp", eth(0x0800).append(ipv4(6, tcp(1024, 22))), true, 0x0800, ipTcp, -1,
       "IP protocol: 6"},
      {"udp", eth(0x0800).append(ipv4(17, udp(53, 53))), true, 0x0800, ipUdp, -1, nullptr},
      {"icmp", eth(0x0800).append(ipv4(1, icmp(8, 0))), true, 0x0800, ipIcmp, -1, nullptr},
      {"other protocol", eth(0x0800).append(ipv4(50, FrameBytes().zeros(20))), true, 0x0800, ip, -1,
       "IP protocol: 32"},
      {"short tcp", eth(0x0800).append(ipv4(6, FrameBytes().zeros(10))), true, 0x0800, ip, -1,
       "Truncated TCP header: 10 bytes"},
      {"short udp", eth(0x0800).append(ipv4(17, FrameBytes().zeros(7))), true, 0x0800, ip, -1,
       "Truncated UDP header: 7 bytes"},
      {"short icmp", eth(0x0800).append(ipv4(1, FrameBytes().zeros(4))), true, 0x0800, ip, -1,
       "Truncated ICMP header: 4 bytes"},
      {"non-head fragment", eth(0x0800).append(ipv4(6, tcp(1, 2), 0x0010)), true, 0x0800, ip, -1,
       "Not a head fragment"},
      {"bad checksum", badChecksum(), true, 0x0800, none, -1, "Invalid IP checksum"},
      {"tagged udp", eth(0x8100).u16(0x2064).u16(0x0800).append(ipv4(17, udp(1, 2))), true, 0x0800,
       ipUdp, 100, "Stripped 802.1Q header."},
      {"short tag", eth(0x8100).zeros(3), true, 0x8100, none, -1, nullptr},
      {"double tag",
       eth(0x8100).u16(0x0005).u16(0x8100).u16(0x0006).u16(0x0800).append(ipv4(6, tcp(1, 2))), true,
       0x8100, none, 5, nullptr},
      {"service tag", eth(0x88a8).u16(0x0005).u16(0x0800).append(ipv4(6, tcp(1, 2))), true, 0x88a8,
       none, -1, nullptr},
      {"inner eth, tag, ipv4",
       eth(0x8134)
           .append(PacketTest::ethHeader({0x01, 0x80, 0xc2, 0, 0, 0}, kSrcMac, 0x8100))
           .u16(0x0007)
           .u16(0x0800)
           .append(ipv4(17, udp(1, 2))),
       true, 0x0800, ipUdp, 7, "Stripped ACL WUKO Eth header."},
      {"short inner eth", eth(0x8134).zeros(13), true, 0x8134, none, -1,
       "Truncated ACL WUKO Eth header: 13 bytes"},
      {"ipv6 tcp", eth(0x86dd).append(ipv6(6, tcp(1, 2))), true, 0x86dd, ip6Tcp, -1,
       "IPv6 protocol: 6"},
      {"ipv6 udp", eth(0x86dd).append(ipv6(17, udp(1, 2))), true, 0x86dd, ip6Udp, -1, nullptr},
      {"ipv6 icmpv6", eth(0x86dd).append(ipv6(58, icmp(128, 0))), true, 0x86dd, ip6Icmp6, -1,
       "IPv6 protocol: 3a"},
      {"ipv6 short icmpv6", eth(0x86dd).append(ipv6(58, FrameBytes().zeros(3))), true, 0x86dd, ip6,
       -1, "Truncated ICMPv6 header: 3 bytes"},
      {"ipv6 hop-by-hop", eth(0x86dd).append(ipv6(0, tcp(1, 2))), true, 0x86dd, ip6, -1, nullptr},
      {"ipv6 fragment", eth(0x86dd).append(ipv6(44, tcp(1, 2))), true, 0x86dd, ip6, -1, nullptr},
      {"ipv6 short", eth(0x86dd).zeros(39), true, 0x86dd, none, -1,
       "Invalid or truncated IPv6 header: 39 bytes"},
      {"ipv6 version 4", eth(0x86dd).append(ipv6(6, FrameBytes(), 4)), true, 0x86dd, none, -1,
       "Invalid IPv6 version: 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mivo::Pkt::Ptr pkt = Mivo::PktManager().newPkt();
    pkt->stringValueIs(c.frame.view());
    // Made anew for each row, so a trace left by an earlier frame cannot satisfy this one.
    Zel::TraceCapture capture;
    // The decoded headers look into the packet's own bytes, so pkt has to live as long as f is
    // used.
    const Vantor::LoggedFrame f = Vantor::decodeLoggedFrame(pkt);
    EXPECT_EQ(f.matchable, c.matchable);
    if (c.trace) {
      EXPECT_TRUE(capture.contains(c.trace)) << capture.dump();
    }
    if (!c.matchable) continue;
    EXPECT_EQ(f.etherType, c.etherType);
    EXPECT_EQ(viewOf(f), c.view);
    // -1 keeps an untagged frame apart from one tagged with VLAN 0.
    EXPECT_EQ(f.tag ? f.tag.vlan() : -1, c.vlan);
  }
}

// The outer addresses end in aa and bb, the inner ones in cc and dd, so the result shows which
// header was taken.
TEST(LoggedFrameTest, InnerEthernetHeaderGivesTheAddressesMatched) {
  FrameBytes frame = PacketTest::ethHeader({0, 0, 0, 0, 0, 0xaa}, {0, 0, 0, 0, 0, 0xbb}, 0x8134);
  frame.append(PacketTest::ethHeader({0, 0, 0, 0, 0, 0xcc}, {0, 0, 0, 0, 0, 0xdd}, 0x86dd));
  frame.append(ipv6(17, udp(1, 2)));
  Mivo::Pkt::Ptr pkt = Mivo::PktManager().newPkt();
  pkt->stringValueIs(frame.view());
  const Vantor::LoggedFrame f = Vantor::decodeLoggedFrame(pkt);
  EXPECT_EQ(f.eth.dst().stringValue(), "00:00:00:00:00:cc");
  EXPECT_EQ(f.eth.src().stringValue(), "00:00:00:00:00:dd");
  EXPECT_EQ(viewOf(f), ip6Udp);
  // Decoding moves the start of the packet itself: 14 + 14 + 40 = 68 bytes are stripped here, and
  // the UDP header becomes its first byte.
  EXPECT_EQ(f.udp.data(), pkt->firstByte()) << "the transport header is not stripped";
}

}  // namespace

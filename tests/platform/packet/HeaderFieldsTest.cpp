// Field values of each view over headers built byte by byte.

#include <gtest/gtest.h>

#include "FrameBytes.h"
#include "mivo/EthAddr.h"
#include "mivo/Ip6Addr.h"
#include "mivo/IpAddr.h"
#include "packet/Eth8021QHdr.h"
#include "packet/EthHdr.h"
#include "packet/Icmp6Hdr.h"
#include "packet/IcmpHdr.h"
#include "packet/Ip6Hdr.h"
#include "packet/IpHdr.h"
#include "packet/TcpHdr.h"
#include "packet/UdpHdr.h"

namespace {

using PacketTest::FrameBytes;

// A view over bytes that the caller keeps alive.
template <class Hdr>
Hdr viewOf(const FrameBytes&& bytes) = delete;
// Named frames bind to this overload. A temporary prefers the deleted one above and does not
// compile, because the view returned would point into bytes already destroyed.
template <class Hdr>
Hdr viewOf(const FrameBytes& bytes) {
  Hdr view = Hdr::at(bytes.bytes().data(), bytes.size());
  // EXPECT is used since ASSERT cannot return from a function with a result. If no view was made,
  // the caller's first field read aborts.
  EXPECT_TRUE(view);
  return view;
}

TEST(HeaderFieldsTest, EthernetAndTagFields) {
  const FrameBytes eth =
      PacketTest::ethHeader({0x01, 0x80, 0xc2, 0x00, 0x00, 0x0e}, {0, 0x1c, 0x73, 1, 2, 3}, 0x8100);
  const auto e = viewOf<Mivo::EthHdr>(eth);
  EXPECT_EQ(e.dst(), Mivo::EthAddr("01:80:c2:00:00:0e"));
  EXPECT_EQ(e.src(), Mivo::EthAddr("00:1c:73:01:02:03"));
  EXPECT_EQ(e.etherType().value(), 0x8100);

  // Priority 5, drop eligible, VLAN 4094; inner IPv6.
  const FrameBytes tagBytes = FrameBytes().raw({0xbf, 0xfe, 0x86, 0xdd});
  const auto tag = viewOf<Mivo::Eth8021QHdr>(tagBytes);
  // 0xbffe is 101 1 111111111110 in binary: three bits of priority (5), one drop eligible bit, and
  // twelve bits of VLAN (0xffe = 4094).
  EXPECT_EQ(tag.tci().value(), 0xbffe);
  EXPECT_EQ(tag.priority(), 5);
  EXPECT_TRUE(tag.dropEligible());
  EXPECT_EQ(tag.vlan(), 4094);
  EXPECT_EQ(tag.etherType().value(), 0x86dd);
  const FrameBytes plainBytes = FrameBytes().raw({0x00, 0x64, 0x08, 0x00});
  // The counterpart with the upper four bits clear: 0x0064 is VLAN 100 alone, so neither priority
  // nor drop eligibility may pick up VLAN bits.
  const auto plain = viewOf<Mivo::Eth8021QHdr>(plainBytes);
  EXPECT_EQ(plain.vlan(), 100);
  EXPECT_EQ(plain.priority(), 0);
  EXPECT_FALSE(plain.dropEligible());
}

TEST(HeaderFieldsTest, Ipv4Fields) {
  FrameBytes bytes;
  // 0x46 is version 4 with 6 words, so 24 bytes, the last four being the zeros added as options.
  // The flags word becomes 0x7abc: 0x4000 is don't fragment, 0x2000 is more fragments, and the low
  // 13 bits are the offset.
  bytes.u8(0x46).u8(0x10).u16(1500).u16(0xbeef).u16(0x4000 | 0x2000 | 0x1abc).u8(1).u8(17);
  bytes.u16(0xabcd).raw({10, 0, 0, 1}).raw({192, 168, 255, 254}).zeros(4);
  const auto ip = viewOf<Mivo::IpHdr>(bytes);
  EXPECT_EQ(ip.version(), Mivo::IpVersion(4));
  EXPECT_EQ(ip.headerBytes(), 24u);
  // Holds although the total length claims 1500 and 24 bytes are there: the header's own length is
  // what counts, not the packet's.
  EXPECT_TRUE(ip.headerBytesValid());
  EXPECT_EQ(ip.tos(), 0x10);
  EXPECT_EQ(ip.totalLength().value(), 1500);
  EXPECT_EQ(ip.id().value(), 0xbeef);
  EXPECT_TRUE(ip.dontFragment());
  EXPECT_TRUE(ip.moreFragments());
  // The offset comes back as stored, in units of 8 bytes; a caller who wants bytes must multiply,
  // here 6844 * 8 = 54752.
  EXPECT_EQ(ip.fragmentOffset(), 0x1abc);
  EXPECT_EQ(ip.ttl(), 1);
  EXPECT_EQ(ip.protocol(), Mivo::IpProto(17));
  EXPECT_EQ(ip.checksum(), Mivo::IpChecksum(0xabcd));
  EXPECT_EQ(ip.src(), Mivo::IpAddr("10.0.0.1"));
  EXPECT_EQ(ip.dst(), Mivo::IpAddr("192.168.255.254"));

  // Flags without an offset: a first fragment has offset 0.
  bytes.put16(6, 0x2000);
  // Offset 6 is the flags word, now 0x2000. A nonzero result would mean that the flag bit leaked
  // into the offset.
  EXPECT_EQ(viewOf<Mivo::IpHdr>(bytes).fragmentOffset(), 0);
  EXPECT_TRUE(viewOf<Mivo::IpHdr>(bytes).moreFragments());
  EXPECT_FALSE(viewOf<Mivo::IpHdr>(bytes).dontFragment());
}

TEST(HeaderFieldsTest, Ipv6Fields) {
  FrameBytes bytes;
  // The first word packs three fields that do not end on byte boundaries: 6 is the version, ab the
  // traffic class and 12345 the flow label.
  bytes.u32(0x6ab12345).u16(32).u8(58).u8(255);
  bytes.raw({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  bytes.raw({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x1c, 0x73, 0xff, 0xfe, 0, 0, 0x2a});
  const auto ip6 = viewOf<Mivo::Ip6Hdr>(bytes);
  EXPECT_EQ(ip6.version(), Mivo::IpVersion(6));
  EXPECT_EQ(ip6.trafficClass(), 0xab);
  EXPECT_EQ(ip6.flowLabel(), 0x12345u);
  EXPECT_EQ(ip6.payloadLength().value(), 32);
  EXPECT_EQ(ip6.nextHeader(), Mivo::IpProto(58));
  // With no extension header in these bytes, both accessors must give the same number, 58.
  EXPECT_EQ(ip6.protocolNum(), Mivo::IpProto(58));
  EXPECT_EQ(ip6.hopLimit(), 255);
  EXPECT_EQ(ip6.src(), Mivo::Ip6Addr("2001:db8::1"));
  EXPECT_EQ(ip6.dst(), Mivo::Ip6Addr("fe80::21c:73ff:fe00:2a"));
}

TEST(HeaderFieldsTest, TcpFieldsAndEachFlagBit) {
  FrameBytes bytes;
  // The byte 0x50 at offset 12 means 5 words, a 20-byte header, and the zero after it leaves all
  // flags clear for the loop below to set.
  bytes.u16(1024).u16(22).u32(0xdeadbeef).u32(0x01020304).u8(0x50).u8(0).u16(65535).u16(0x1111);
  // The urgent pointer has no check of its own, but without its two bytes the header would be 18
  // bytes long and no view would be made.
  bytes.u16(0);
  const auto tcp = viewOf<Mivo::TcpHdr>(bytes);
  EXPECT_EQ(tcp.srcPort().value(), 1024);
  EXPECT_EQ(tcp.dstPort().value(), 22);
  EXPECT_EQ(tcp.seqNum(), 0xdeadbeefu);
  EXPECT_EQ(tcp.ackNum(), 0x01020304u);
  EXPECT_EQ(tcp.headerBytes(), 20u);
  EXPECT_EQ(tcp.window().value(), 65535);
  EXPECT_EQ(tcp.checksum(), Mivo::IpChecksum(0x1111));

  using Flag = bool (Mivo::TcpHdr::*)() const;
  // Pairs each flag bit with a pointer to the accessor that should report it, so that the loops
  // can try all combinations.
  const struct {
    uint8_t bit;
    Flag flag;
  } flags[] = {{0x01, &Mivo::TcpHdr::fin}, {0x02, &Mivo::TcpHdr::syn}, {0x04, &Mivo::TcpHdr::rst},
               {0x08, &Mivo::TcpHdr::psh}, {0x10, &Mivo::TcpHdr::ack}, {0x20, &Mivo::TcpHdr::urg}};
  for (const auto& set : flags) {
    // A fresh copy for each round keeps the bits from piling up.
    FrameBytes withFlag = bytes;
    // Writes bytes 12 and 13 together, so the header length has to be repeated: for SYN the word
    // is 0x5002, length byte 0x50 and flags byte 0x02.
    withFlag.put16(12, static_cast<uint16_t>(0x5000 | set.bit));
    const auto view = viewOf<Mivo::TcpHdr>(withFlag);
    EXPECT_EQ(view.flags(), set.bit);
    for (const auto& probe : flags) {
      // Each of the six accessors is probed against each of the six bits, so two swapped accessors
      // fail here, as does one that tests for any flag.
      EXPECT_EQ((view.*probe.flag)(), probe.bit == set.bit)
          << int{set.bit} << "/" << int{probe.bit};
    }
  }
}

TEST(HeaderFieldsTest, UdpAndIcmpFields) {
  // The length field says 308 though just 8 bytes exist: the view reports the field and does not
  // compare it with what is there.
  const FrameBytes udpBytes = FrameBytes().u16(68).u16(67).u16(308).u16(0xfffe);
  const auto udp = viewOf<Mivo::UdpHdr>(udpBytes);
  EXPECT_EQ(udp.srcPort().value(), 68);
  EXPECT_EQ(udp.dstPort().value(), 67);
  EXPECT_EQ(udp.length().value(), 308);
  EXPECT_EQ(udp.checksum(), Mivo::IpChecksum(0xfffe));

  const FrameBytes icmpBytes = FrameBytes().u8(3).u8(13).u16(0x1234).u32(0xcafe0001);
  const auto icmp = viewOf<Mivo::IcmpHdr>(icmpBytes);
  EXPECT_EQ(icmp.type(), Mivo::IcmpType(3));
  EXPECT_EQ(icmp.code(), Mivo::IcmpCode(13));
  EXPECT_EQ(icmp.checksum(), Mivo::IpChecksum(0x1234));
  // The last four bytes are read as one number in network order, with no meaning given to them by
  // type.
  EXPECT_EQ(icmp.restOfHeader(), 0xcafe0001u);

  // Four bytes are enough for this view; what follows them depends on the message type and is left
  // to others.
  const FrameBytes icmp6Bytes = FrameBytes().u8(135).u8(0).u16(0x4321);
  const auto icmp6 = viewOf<Mivo::Icmp6Hdr>(icmp6Bytes);
  EXPECT_EQ(icmp6.type(), Mivo::IcmpType(135));
  EXPECT_EQ(icmp6.code(), Mivo::IcmpCode(0));
  EXPECT_EQ(icmp6.checksum(), Mivo::IpChecksum(0x4321));
}

}  // namespace

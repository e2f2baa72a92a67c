// Walking a frame header by header: views taken at the packet's start,
// headers stripped by moving the start.

#include <gtest/gtest.h>

#include "FrameBytes.h"
#include "packet/Eth8021QHdr.h"
#include "packet/EthHdr.h"
#include "packet/IpHdr.h"
#include "packet/PktManager.h"
#include "packet/UdpHdr.h"

namespace {

using PacketTest::FrameBytes;

// The manager is a temporary that is gone when this returns, so the packet must live on through
// its own pointer. stringValueIs returns false when it has to cut the content, so the expectation
// also shows that the whole frame fitted.
Mivo::Pkt::Ptr packetOf(const FrameBytes& frame) {
  Mivo::Pkt::Ptr pkt = Mivo::PktManager().newPkt();
  EXPECT_TRUE(pkt->stringValueIs(frame.view()));
  return pkt;
}

FrameBytes taggedUdpFrame(uint16_t tci) {
  FrameBytes frame = PacketTest::ethHeader({0, 0, 0, 0, 0, 2}, {0, 0, 0, 0, 0, 1}, 0x8100);
  frame.u16(tci).u16(0x0800);
  frame.append(PacketTest::ipv4Header(17, 0x0a000001, 0x0a000002));
  return frame.u16(4000).u16(53).u16(8).u16(0);
}

TEST(FrameStripTest, TaggedFrameIsStrippedToItsIpAndUdpHeaders) {
  // 0x2064 splits into priority 1 (top three bits 001), a clear drop eligible bit and VLAN 0x064,
  // which is 100.
  Mivo::Pkt::Ptr pkt = packetOf(taggedUdpFrame(0x2064));
  const Mivo::EthHdr eth = Mivo::EthHdr::at(*pkt);
  ASSERT_TRUE(eth);
  ASSERT_TRUE(pkt->delSharedHeadData(Mivo::EthHdr::minBytes));
  // Read after the strip on purpose: the view points at the packet's bytes, and moving the start
  // leaves them in place.
  ASSERT_EQ(eth.etherType().value(), 0x8100);

  const Mivo::Eth8021QHdr tag = Mivo::Eth8021QHdr::at(*pkt);
  ASSERT_TRUE(tag);
  ASSERT_TRUE(pkt->delSharedHeadData(Mivo::Eth8021QHdr::minBytes));
  EXPECT_EQ(tag.vlan(), 100);
  EXPECT_EQ(tag.priority(), 1);
  EXPECT_EQ(tag.etherType().value(), 0x0800);

  const Mivo::IpHdr ip = Mivo::IpHdr::at(*pkt);
  ASSERT_TRUE(ip);
  EXPECT_EQ(ip.computedChecksum(), Mivo::IpChecksum(0));
  ASSERT_TRUE(ip.headerBytesValid());
  // This length comes from the frame itself and not from a constant, so headerBytesValid is
  // asserted first; otherwise a wrong length field would put the UDP view at the wrong place.
  ASSERT_TRUE(pkt->delSharedHeadData(ip.headerBytes()));
  EXPECT_EQ(ip.src(), Mivo::IpAddr("10.0.0.1"));
  EXPECT_EQ(ip.protocol(), Mivo::IpProto(17));

  const Mivo::UdpHdr udp = Mivo::UdpHdr::at(*pkt);
  ASSERT_TRUE(udp);
  EXPECT_EQ(udp.srcPort().value(), 4000);
  EXPECT_EQ(udp.dstPort().value(), 53);
  EXPECT_EQ(pkt->bytes(), Mivo::UdpHdr::minBytes);

  // The views taken before the strips still read the same bytes.
  EXPECT_EQ(eth.dst(), Mivo::EthAddr("00:00:00:00:00:02"));
  EXPECT_EQ(eth.src(), Mivo::EthAddr("00:00:00:00:00:01"));
  EXPECT_EQ(tag.vlan(), 100);
}

TEST(FrameStripTest, TagNeedsFourBytesBehindTheEthernetHeader) {
  const FrameBytes full = taggedUdpFrame(0x0fff);
  for (size_t behind = 0; behind <= 4; ++behind) {
    FrameBytes frame;
    // Copies the first 14 to 18 bytes of the full frame, so that 0 to 4 bytes remain once the
    // Ethernet header is stripped.
    for (size_t i = 0; i < Mivo::EthHdr::minBytes + behind; ++i) frame.u8(full.bytes()[i]);
    Mivo::Pkt::Ptr pkt = packetOf(frame);
    ASSERT_TRUE(pkt->delSharedHeadData(Mivo::EthHdr::minBytes));
    const Mivo::Eth8021QHdr tag = Mivo::Eth8021QHdr::at(*pkt);
    EXPECT_EQ(static_cast<bool>(tag), behind == 4) << behind;
    if (tag) {
      EXPECT_EQ(tag.vlan(), 0x0fff);
    }
  }
}

TEST(FrameStripTest, DoubleTaggedFrameShowsTheInnerTagAsEtherType) {
  FrameBytes frame = PacketTest::ethHeader({0, 0, 0, 0, 0, 2}, {0, 0, 0, 0, 0, 1}, 0x8100);
  // The outer tag is VLAN 0x0c8 = 200 and its EtherType 0x8100 announces another tag, VLAN 100, in
  // front of IPv4.
  frame.u16(0x00c8).u16(0x8100).u16(0x0064).u16(0x0800);
  Mivo::Pkt::Ptr pkt = packetOf(frame);
  pkt->delSharedHeadData(Mivo::EthHdr::minBytes);
  const Mivo::Eth8021QHdr outer = Mivo::Eth8021QHdr::at(*pkt);
  pkt->delSharedHeadData(Mivo::Eth8021QHdr::minBytes);
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer.vlan(), 200);
  EXPECT_EQ(outer.etherType().value(), 0x8100);
  // Four bytes remain, fewer than the 20 of an IPv4 header, so the view is refused for length;
  // at() is given no EtherType to judge by.
  EXPECT_FALSE(Mivo::IpHdr::at(*pkt)) << "only the inner tag is left";
}

}  // namespace

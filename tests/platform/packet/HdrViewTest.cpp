// What every header view promises: made only over bytes that are there, and
// reading only those.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "FrameBytes.h"
#include "packet/Eth8021QHdr.h"
#include "packet/EthHdr.h"
#include "packet/Icmp6Hdr.h"
#include "packet/IcmpHdr.h"
#include "packet/Ip6Hdr.h"
#include "packet/IpHdr.h"
#include "packet/PktManager.h"
#include "packet/TcpHdr.h"
#include "packet/UdpHdr.h"

namespace {

using PacketTest::FrameBytes;

// Every field of each view, so that a read past the buffer shows up under
// the address sanitizer.
void printAll(std::ostream& os, const Mivo::EthHdr& h) {
  os << h.dst() << h.src() << h.etherType();
}
void printAll(std::ostream& os, const Mivo::Eth8021QHdr& h) {
  // The cast makes the priority print as a number; the stream would take a uint8_t for a
  // character.
  os << h.tci() << unsigned{h.priority()} << h.dropEligible() << h.vlan() << h.etherType();
}
void printAll(std::ostream& os, const Mivo::IpHdr& h) {
  // Of these, computedChecksum reaches furthest: it sums as many bytes as the length field claims,
  // and must stop at the end of the buffer when fewer are there.
  os << h.version() << h.headerBytes() << h.headerBytesValid() << unsigned{h.tos()}
     << h.totalLength() << h.id() << h.dontFragment() << h.moreFragments() << h.fragmentOffset()
     << unsigned{h.ttl()} << h.protocol() << h.checksum() << h.src() << h.dst()
     << h.computedChecksum();
}
void printAll(std::ostream& os, const Mivo::Ip6Hdr& h) {
  os << h.version() << unsigned{h.trafficClass()} << h.flowLabel() << h.payloadLength()
     << h.nextHeader() << h.protocolNum() << unsigned{h.hopLimit()} << h.src() << h.dst();
}
void printAll(std::ostream& os, const Mivo::TcpHdr& h) {
  os << h.srcPort() << h.dstPort() << h.seqNum() << h.ackNum() << h.headerBytes()
     << unsigned{h.flags()} << h.fin() << h.syn() << h.rst() << h.psh() << h.ack() << h.urg()
     << h.window() << h.checksum();
}
void printAll(std::ostream& os, const Mivo::UdpHdr& h) {
  os << h.srcPort() << h.dstPort() << h.length() << h.checksum();
}
void printAll(std::ostream& os, const Mivo::IcmpHdr& h) {
  os << h.type() << h.code() << h.checksum() << h.restOfHeader();
}
// There is no restOfHeader here: this view covers four bytes, while the one for IcmpHdr covers
// eight.
void printAll(std::ostream& os, const Mivo::Icmp6Hdr& h) {
  os << h.type() << h.code() << h.checksum();
}

// Header bytes whose length fields claim the most they can (60-byte IPv4
// and TCP headers), so that no view is tempted to follow them.
FrameBytes sampleOf(const Mivo::EthHdr*) {
  // The pointer parameter of the sampleOf overloads only selects one by type; the typed tests pass
  // null and nothing reads through it.
  return PacketTest::ethHeader({1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, 0x0800);
}
FrameBytes sampleOf(const Mivo::Eth8021QHdr*) { return FrameBytes().u16(0xa064).u16(0x86dd); }
// The first byte 0x4f means version 4 and 15 words of 4 bytes, hence 60 bytes: 1 + 8 + 1 + 50.
// Byte 9 is the protocol, 6 for TCP.
FrameBytes sampleOf(const Mivo::IpHdr*) { return FrameBytes().u8(0x4f).zeros(8).u8(6).zeros(50); }
FrameBytes sampleOf(const Mivo::Ip6Hdr*) { return FrameBytes().u8(0x60).zeros(39); }
// Byte 12 holds the header length in its upper four bits: 0xf gives 15 words, or 60 bytes,
// matching 12 + 1 + 47.
FrameBytes sampleOf(const Mivo::TcpHdr*) { return FrameBytes().zeros(12).u8(0xf0).zeros(47); }
FrameBytes sampleOf(const Mivo::UdpHdr*) { return FrameBytes().u16(53).u16(53).u16(8).u16(0); }
FrameBytes sampleOf(const Mivo::IcmpHdr*) { return FrameBytes().u8(8).zeros(7); }
FrameBytes sampleOf(const Mivo::Icmp6Hdr*) { return FrameBytes().u8(128).zeros(3); }

// An empty fixture, there to carry the view type; each typed test below runs once for each type in
// AllViews. A new view needs an entry there plus its own printAll and sampleOf overloads.
template <class Hdr>
class HdrViewTest : public ::testing::Test {};

using AllViews = ::testing::Types<Mivo::EthHdr, Mivo::Eth8021QHdr, Mivo::IpHdr, Mivo::Ip6Hdr,
                                  Mivo::TcpHdr, Mivo::UdpHdr, Mivo::IcmpHdr, Mivo::Icmp6Hdr>;
TYPED_TEST_SUITE(HdrViewTest, AllViews);

TYPED_TEST(HdrViewTest, IsMadeOnlyOverEnoughBytesAtEveryLength) {
  const FrameBytes sample = sampleOf(static_cast<const TypeParam*>(nullptr));
  ASSERT_GE(sample.size(), TypeParam::minBytes);
  // Goes from no bytes to the full sample, so it meets both sides of minBytes. For IPv4 the
  // lengths 20 to 59 give a view whose length field claims more than is there.
  for (size_t len = 0; len <= sample.size(); ++len) {
    // The copy is a block of exactly len bytes, so a read even one byte too far leaves the
    // allocation. Reading from the larger sample would hide it.
    auto exact = sample.exactCopy(len);
    const TypeParam view = TypeParam::at(exact.get(), len);
    ASSERT_EQ(static_cast<bool>(view), len >= TypeParam::minBytes) << "length " << len;
    if (!view) {
      EXPECT_EQ(view.data(), nullptr);
      EXPECT_EQ(view.available(), 0u);
      // Fields must not be read from an empty view, since that aborts, as the death test below
      // shows.
      continue;
    }
    EXPECT_EQ(view.data(), exact.get());
    EXPECT_EQ(view.available(), len);
    std::ostringstream fields;
    printAll(fields, view);
  }
  // A null pointer gives no view even when the length that comes with it would be enough.
  EXPECT_FALSE(TypeParam::at(nullptr, 100));
  EXPECT_FALSE(TypeParam());
}

TYPED_TEST(HdrViewTest, TakenFromAPacketAtItsCurrentStart) {
  const FrameBytes sample = sampleOf(static_cast<const TypeParam*>(nullptr));
  Mivo::PktManager manager;
  Mivo::Pkt::Ptr pkt = manager.newPkt();
  // The extra 0xee byte in front is stripped next, so a view taken from the buffer's beginning
  // instead of the packet's current start would fail the pointer check.
  pkt->stringValueIs(FrameBytes().u8(0xee).append(sample).view());
  pkt->delSharedHeadData(1);
  TypeParam view = TypeParam::at(*pkt);
  ASSERT_TRUE(view);
  EXPECT_EQ(view.data(), pkt->firstByte());

  // One byte less than the minimum, so the refusal has to come from the packet's current size and
  // not from its capacity.
  pkt->stringValueIs(sample.view().substr(0, TypeParam::minBytes - 1));
  EXPECT_FALSE(TypeParam::at(*pkt));
  pkt->stringValueIs("");
  EXPECT_FALSE(TypeParam::at(*pkt));
}

// GoogleTest runs suites whose names end in DeathTest before the others, so keep that ending.
TEST(HdrViewDeathTest, ReadingAFieldOfNoViewAborts) {
  // The read happens in a child process, which must die with "Assertion" in its error output; a
  // plain crash on a null pointer would not match.
  EXPECT_DEATH(Mivo::IpHdr().src(), "Assertion");
}

}  // namespace

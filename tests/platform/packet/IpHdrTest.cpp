// The IPv4 header length and checksum, which the header checks build on.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "FrameBytes.h"
#include "packet/IpHdr.h"

namespace {

using PacketTest::FrameBytes;

// A well-known header (UDP, 192.168.0.1 -> 192.168.0.199) whose stored
// checksum is 0xb861.
FrameBytes knownHeader() {
  return FrameBytes().raw({0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                           0xb8, 0x61, 0xc0, 0xa8, 0x00, 0x01, 0xc0, 0xa8, 0x00, 0xc7});
}

// A view over bytes that the caller keeps alive.
Mivo::IpHdr viewOf(const FrameBytes&& bytes) = delete;
Mivo::IpHdr viewOf(const FrameBytes& bytes) {
  return Mivo::IpHdr::at(bytes.bytes().data(), bytes.size());
}

TEST(IpHdrTest, ComputedChecksumIsZeroForACorrectHeader) {
  FrameBytes hdr = knownHeader();
  EXPECT_EQ(viewOf(hdr).checksum(), Mivo::IpChecksum(0xb861));
  EXPECT_EQ(viewOf(hdr).computedChecksum(), Mivo::IpChecksum(0));

  // With the field cleared the computation gives the value to store.
  hdr.put16(10, 0);
  EXPECT_EQ(viewOf(hdr).computedChecksum(), Mivo::IpChecksum(0xb861));
  EXPECT_EQ(Mivo::IpChecksum::over(hdr.bytes().data(), hdr.size()), Mivo::IpChecksum(0xb861));

  // Any changed byte is caught, the addresses included.
  for (size_t i = 0; i < 20; ++i) {
    FrameBytes changed = knownHeader();
    changed.put8(i, static_cast<uint8_t>(changed.bytes()[i] ^ 0x01));
    EXPECT_NE(viewOf(changed).computedChecksum(), Mivo::IpChecksum(0)) << "byte " << i;
  }
}

TEST(IpHdrTest, ChecksumCoversTheOptionsThatTheLengthFieldNames) {
  // Header length 6 (24 bytes) with a 4-byte option, in a longer packet.
  FrameBytes hdr;
  hdr.u8(0x46).u8(0).u16(28).u16(1).u16(0).u8(64).u8(1).u16(0).u32(0x0a000001).u32(0x0a000002);
  hdr.raw({0x94, 0x04, 0x00, 0x00});
  hdr.put16(10, Mivo::IpChecksum::over(hdr.bytes().data(), 24).value());
  hdr.zeros(8);
  EXPECT_EQ(viewOf(hdr).headerBytes(), 24u);
  EXPECT_EQ(viewOf(hdr).computedChecksum(), Mivo::IpChecksum(0));
  // Bytes past the header length are not summed; option bytes are.
  hdr.put16(26, 0xffff);
  EXPECT_EQ(viewOf(hdr).computedChecksum(), Mivo::IpChecksum(0));
  hdr.put16(22, 0x0101);
  EXPECT_NE(viewOf(hdr).computedChecksum(), Mivo::IpChecksum(0));
}

TEST(IpHdrTest, ShortHeaderLengthIsSummedOverWhatItClaims) {
  // Header length 4 (16 bytes) with a checksum that is right over 16 bytes.
  FrameBytes hdr = knownHeader();
  hdr.put16(0, 0x4400).put16(10, 0);
  hdr.put16(10, Mivo::IpChecksum::over(hdr.bytes().data(), 16).value());
  const Mivo::IpHdr ip = viewOf(hdr);
  EXPECT_EQ(ip.headerBytes(), 16u);
  EXPECT_EQ(ip.computedChecksum(), Mivo::IpChecksum(0));
  EXPECT_FALSE(ip.headerBytesValid());
}

TEST(IpHdrTest, LongHeaderLengthNeverReadsPastTheBuffer) {
  // Header length 15 (60 bytes) in buffers of 20 to 60 bytes, each a block of
  // exactly that size.
  FrameBytes full = knownHeader();
  full.put16(0, 0x4f00).zeros(40);
  for (size_t len = 20; len <= 60; ++len) {
    auto exact = full.exactCopy(len);
    const Mivo::IpHdr ip = Mivo::IpHdr::at(exact.get(), len);
    ASSERT_TRUE(ip);
    EXPECT_EQ(ip.headerBytes(), 60u);
    EXPECT_EQ(ip.headerBytesValid(), len == 60) << len;
    EXPECT_EQ(ip.computedChecksum(), Mivo::IpChecksum::over(exact.get(), len)) << len;
  }
}

TEST(IpHdrTest, HeaderBytesValidNeedsAtLeastTwentyPresentBytes) {
  const struct {
    uint8_t firstByte;
    size_t present;
    bool valid;
  } cases[] = {{0x45, 20, true},  {0x46, 24, true}, {0x46, 23, false}, {0x44, 20, false},
               {0x40, 20, false}, {0x4f, 60, true}, {0x4f, 64, true},  {0x65, 20, true}};
  for (const auto& c : cases) {
    FrameBytes bytes = FrameBytes().u8(c.firstByte).zeros(c.present - 1);
    const Mivo::IpHdr ip = viewOf(bytes);
    EXPECT_EQ(ip.headerBytesValid(), c.valid) << int{c.firstByte} << "/" << c.present;
  }
}

TEST(IpHdrTest, ValueTextForms) {
  std::ostringstream os;
  os << Mivo::IpVersion(6) << " " << Mivo::IpChecksum(0xb861) << " " << std::hex
     << Mivo::NetU16::fromHost(0x86dd) << " " << std::dec << Mivo::NetU16::fromHost(8100);
  EXPECT_EQ(os.str(), "6 0xb861 86dd 8100");
  EXPECT_EQ(Mivo::IpVersion(4).stringValue(), "4");
  EXPECT_EQ(Mivo::IpChecksum(0x1).stringValue(), "0x0001");
  const uint8_t wire[] = {0x12, 0x34};
  EXPECT_EQ(Mivo::NetU16::fromBytes(wire).value(), 0x1234);
  uint16_t nbo = Mivo::NetU16::fromBytes(wire).valueNbo();
  EXPECT_EQ(0, std::memcmp(&nbo, wire, 2));
}

}  // namespace

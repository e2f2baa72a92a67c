// The IPv4 and IPv6 header checks both packet-logging roads make before a
// header is matched.

#include <gtest/gtest.h>

#include "logging/PacketHeaderChecks.h"
#include "packet/IpChecksum.h"
#include "packet/PktManager.h"
#include "tests/platform/packet/FrameBytes.h"
#include "zel/Trace.h"

namespace {

using PacketTest::FrameBytes;

Mivo::Pkt::Ptr packetOf(const FrameBytes& bytes) {
  Mivo::Pkt::Ptr pkt = Mivo::PktManager().newPkt();
  pkt->stringValueIs(bytes.view());
  return pkt;
}

// An IPv4 header of `words` 32-bit words (options zero) with its checksum
// right, then `payload` zero bytes.
FrameBytes ipv4(uint8_t versionAndWords, size_t optionBytes = 0, size_t payload = 0) {
  FrameBytes hdr = PacketTest::ipv4Header(6, 0x0a000001, 0x0a000002);
  hdr.put8(0, versionAndWords).zeros(optionBytes);
  const size_t summed = std::min<size_t>((versionAndWords & 0x0f) * 4u, hdr.size());
  hdr.put16(10, 0);
  hdr.put16(10, Mivo::IpChecksum::over(hdr.bytes().data(), summed).value());
  return hdr.zeros(payload);
}

struct Ipv4Case {
  const char* name;
  FrameBytes bytes;
  bool valid;
  const char* trace;  // the one level-9 trace of a rejection
};

TEST(PacketHeaderChecksTest, Ipv4HeaderTestsRunInOrderAndTheFirstFailureIsTraced) {
  FrameBytes badSumAndVersion = ipv4(0x65);
  badSumAndVersion.put16(10, 0xdead);
  FrameBytes claimsMore = ipv4(0x4f);  // 60 bytes claimed, 20 present, sum wrong
  claimsMore.put16(10, 0xdead);
  const Ipv4Case cases[] = {
      {"plain", ipv4(0x45), true, nullptr},
      {"with options", ipv4(0x46, 4), true, nullptr},
      {"options and payload", ipv4(0x46, 4, 30), true, nullptr},
      {"checksum before version", badSumAndVersion, false, "Invalid IP checksum"},
      {"version 6", ipv4(0x65), false, "Invalid IP version: 6"},
      {"length field 4", ipv4(0x44), false, "IP header too short: 16 bytes"},
      {"claims more than present", ipv4(0x46), false, "IP header too long: 24 bytes"},
      {"length before checksum", claimsMore, false, "IP header too long: 60 bytes"},
  };
  for (const Ipv4Case& c : cases) {
    SCOPED_TRACE(c.name);
    Zel::TraceCapture capture;
    EXPECT_EQ(Vantor::hasValidIpHeader(packetOf(c.bytes)), c.valid);
    if (c.trace) {
      ASSERT_EQ(capture.records().size(), 1u) << capture.dump();
      EXPECT_EQ(capture.records()[0].level, 9);
      EXPECT_EQ(capture.records()[0].text, c.trace);
    } else {
      EXPECT_TRUE(capture.records().empty()) << capture.dump();
    }
  }
}

TEST(PacketHeaderChecksTest, ShortOrMissingPacketsAreNeverValid) {
  EXPECT_FALSE(Vantor::hasValidIpHeader(nullptr));
  EXPECT_FALSE(Vantor::hasValidIp6Header(nullptr));
  EXPECT_FALSE(Vantor::hasValidIpHeader(packetOf(FrameBytes().u8(0x45).zeros(18))));
  EXPECT_FALSE(Vantor::hasValidIp6Header(packetOf(FrameBytes().u8(0x60).zeros(38))));
}

TEST(PacketHeaderChecksTest, Ipv6HeaderNeedsVersionSixOnly) {
  Zel::TraceCapture capture;
  // Payload length and next header are not looked at.
  EXPECT_TRUE(
      Vantor::hasValidIp6Header(packetOf(FrameBytes().u8(0x60).zeros(3).u16(0xffff).zeros(34))));
  EXPECT_TRUE(capture.records().empty());
  EXPECT_FALSE(Vantor::hasValidIp6Header(packetOf(FrameBytes().u8(0x40).zeros(39))));
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].level, 9);
  EXPECT_EQ(capture.records()[0].text, "Invalid IPv6 version: 4");
}

}  // namespace

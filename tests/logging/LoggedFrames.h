#pragma once
// Frames as packet-access devices deliver them, for the logging tests.

#include <cstdint>
#include <string>

#include "packet/IpChecksum.h"
#include "tests/platform/packet/FrameBytes.h"

namespace LoggingTest {

using PacketTest::FrameBytes;

inline const std::initializer_list<uint8_t> kDstMac = {0x00, 0x00, 0x5e, 0x00, 0x53, 0x02};
inline const std::initializer_list<uint8_t> kSrcMac = {0x00, 0x00, 0x5e, 0x00, 0x53, 0x01};

inline FrameBytes eth(uint16_t etherType) {
  return PacketTest::ethHeader(kDstMac, kSrcMac, etherType);
}

// TCP or UDP ports and zeros up to the header's size; ICMP type and code.
inline FrameBytes tcp(uint16_t sport, uint16_t dport) {
  return FrameBytes().u16(sport).u16(dport).zeros(16);
}
inline FrameBytes udp(uint16_t sport, uint16_t dport) {
  return FrameBytes().u16(sport).u16(dport).u16(8).u16(0);
}
inline FrameBytes icmp(uint8_t type, uint8_t code) {
  return FrameBytes().u8(type).u8(code).zeros(6);
}

// 10.0.0.1 -> 10.0.0.2 with the given payload.
inline FrameBytes ipv4(uint8_t protocol, const FrameBytes& payload, uint16_t flagsAndOffset = 0) {
  return PacketTest::ipv4Header(protocol, 0x0a000001, 0x0a000002, flagsAndOffset).append(payload);
}

// 2001:db8::1 -> 2001:db8::2 with the given next header and payload.
inline FrameBytes ipv6(uint8_t nextHeader, const FrameBytes& payload, uint8_t version = 6) {
  FrameBytes hdr;
  hdr.u32(uint32_t{version} << 28).u16(static_cast<uint16_t>(payload.size())).u8(nextHeader).u8(64);
  hdr.u32(0x20010db8).zeros(11).u8(1).u32(0x20010db8).zeros(11).u8(2);
  return hdr.append(payload);
}

inline std::string str(const FrameBytes& bytes) { return std::string(bytes.view()); }

}  // namespace LoggingTest

#pragma once
// A view of the fixed IPv6 header (40 bytes): version, traffic class, flow
// label, payload length, next header (byte 6), hop limit (byte 7), source
// (bytes 8-23) and destination (24-39). Extension headers are not walked:
// protocolNum() is the fixed header's next header. See HdrView for what a
// view promises.

#include <cstdint>

#include "mivo/Ip6Addr.h"
#include "mivo/IpProto.h"
#include "packet/HdrView.h"
#include "packet/IpVersion.h"

namespace Mivo {

class Ip6Hdr : public HdrView<Ip6Hdr, 40> {
 public:
  Ip6Hdr() = default;

  IpVersion version() const { return IpVersion(static_cast<uint8_t>(u8(0) >> 4)); }
  uint8_t trafficClass() const { return static_cast<uint8_t>(u32(0) >> 20); }
  uint32_t flowLabel() const { return u32(0) & 0x000fffff; }
  NetU16 payloadLength() const { return u16(4); }
  IpProto nextHeader() const { return IpProto(u8(6)); }
  // The protocol number of the header: its next-header field.
  IpProto protocolNum() const { return nextHeader(); }
  uint8_t hopLimit() const { return u8(7); }
  Ip6Addr src() const { return Ip6Addr::fromBytes(bytesAt(8, Ip6Addr::size)); }
  Ip6Addr dst() const { return Ip6Addr::fromBytes(bytesAt(24, Ip6Addr::size)); }
};

}  // namespace Mivo

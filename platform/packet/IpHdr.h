#pragma once
// A view of an IPv4 header. Made over at least the 20 bytes of the fixed
// header; every field accessor reads only those. The header length field
// (headerBytes) may claim fewer or more bytes than that: headerBytesValid()
// tells whether it names a sound length that is present, and the checksum is
// computed over no more than the bytes present. See HdrView for what a view
// promises.

#include <cstddef>
#include <cstdint>

#include "mivo/IpAddr.h"
#include "mivo/IpProto.h"
#include "packet/HdrView.h"
#include "packet/IpChecksum.h"
#include "packet/IpVersion.h"

namespace Mivo {

class IpHdr : public HdrView<IpHdr, 20> {
 public:
  IpHdr() = default;

  // Byte 0, high four bits.
  IpVersion version() const { return IpVersion(static_cast<uint8_t>(u8(0) >> 4)); }
  // The header length field (byte 0, low four bits) times 4: 0 to 60.
  size_t headerBytes() const { return static_cast<size_t>(u8(0) & 0x0f) * 4; }
  // headerBytes() is at least 20 and no more than the bytes present.
  bool headerBytesValid() const {
    return headerBytes() >= minBytes && headerBytes() <= available();
  }
  uint8_t tos() const { return u8(1); }
  NetU16 totalLength() const { return u16(2); }
  NetU16 id() const { return u16(4); }
  bool dontFragment() const { return (u8(6) & 0x40) != 0; }
  bool moreFragments() const { return (u8(6) & 0x20) != 0; }
  // The low 13 bits of bytes 6-7, in units of 8 bytes; 0 for an unfragmented
  // packet and for a first fragment.
  uint16_t fragmentOffset() const { return u16(6).value() & 0x1fff; }
  uint8_t ttl() const { return u8(8); }
  IpProto protocol() const { return IpProto(u8(9)); }
  // The checksum field as stored (bytes 10-11).
  IpChecksum checksum() const { return IpChecksum(u16(10).value()); }
  IpAddr src() const { return IpAddr::fromBytes(bytesAt(12, 4)); }
  IpAddr dst() const { return IpAddr::fromBytes(bytesAt(16, 4)); }

  // The Internet checksum over the first headerBytes() bytes, checksum field
  // included (0 when the stored checksum is right), cut to the bytes present
  // when the header length claims more.
  IpChecksum computedChecksum() const;
};

}  // namespace Mivo

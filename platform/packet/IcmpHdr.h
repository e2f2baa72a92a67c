#pragma once
// A view of an ICMP header, made over at least its 8 bytes: type (byte 0),
// code (byte 1), checksum (bytes 2-3) and the 4 type-specific bytes. See
// HdrView for what a view promises.

#include <cstdint>

#include "mivo/IcmpCode.h"
#include "mivo/IcmpType.h"
#include "packet/HdrView.h"
#include "packet/IpChecksum.h"

namespace Mivo {

class IcmpHdr : public HdrView<IcmpHdr, 8> {
 public:
  IcmpHdr() = default;

  IcmpType type() const { return IcmpType(u8(0)); }
  IcmpCode code() const { return IcmpCode(u8(1)); }
  IpChecksum checksum() const { return IpChecksum(u16(2).value()); }
  // Bytes 4-7 (identifier and sequence number of an echo, for example).
  uint32_t restOfHeader() const { return u32(4); }
};

}  // namespace Mivo

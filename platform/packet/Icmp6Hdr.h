#pragma once
// A view of an ICMPv6 header, made over at least its 4 common bytes: type
// (byte 0), code (byte 1) and checksum (bytes 2-3). The message body is not
// read. See HdrView for what a view promises.

#include "mivo/IcmpCode.h"
#include "mivo/IcmpType.h"
#include "packet/HdrView.h"
#include "packet/IpChecksum.h"

namespace Mivo {

class Icmp6Hdr : public HdrView<Icmp6Hdr, 4> {
 public:
  Icmp6Hdr() = default;

  IcmpType type() const { return IcmpType(u8(0)); }
  IcmpCode code() const { return IcmpCode(u8(1)); }
  IpChecksum checksum() const { return IpChecksum(u16(2).value()); }
};

}  // namespace Mivo

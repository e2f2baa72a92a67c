#pragma once
// A view of a UDP header (8 bytes): ports (bytes 0-3), length and checksum.
// See HdrView for what a view promises.

#include "packet/HdrView.h"
#include "packet/IpChecksum.h"

namespace Mivo {

class UdpHdr : public HdrView<UdpHdr, 8> {
 public:
  UdpHdr() = default;

  NetU16 srcPort() const { return u16(0); }
  NetU16 dstPort() const { return u16(2); }
  NetU16 length() const { return u16(4); }
  IpChecksum checksum() const { return IpChecksum(u16(6).value()); }
};

}  // namespace Mivo

#pragma once
// A view of a TCP header, made over at least its 20 fixed bytes: ports
// (bytes 0-3), sequence and acknowledgement numbers, data offset, flags
// (byte 13), window and checksum. Options are not read. See HdrView for what
// a view promises.

#include <cstddef>
#include <cstdint>

#include "packet/HdrView.h"
#include "packet/IpChecksum.h"

namespace Mivo {

class TcpHdr : public HdrView<TcpHdr, 20> {
 public:
  TcpHdr() = default;

  NetU16 srcPort() const { return u16(0); }
  NetU16 dstPort() const { return u16(2); }
  uint32_t seqNum() const { return u32(4); }
  uint32_t ackNum() const { return u32(8); }
  // The data offset field (byte 12, high four bits) times 4: 0 to 60. Not
  // checked against the bytes present.
  size_t headerBytes() const { return static_cast<size_t>(u8(12) >> 4) * 4; }
  // Byte 13: CWR ECE URG ACK PSH RST SYN FIN, high bit first.
  uint8_t flags() const { return u8(13); }
  bool fin() const { return (flags() & 0x01) != 0; }
  bool syn() const { return (flags() & 0x02) != 0; }
  bool rst() const { return (flags() & 0x04) != 0; }
  bool psh() const { return (flags() & 0x08) != 0; }
  bool ack() const { return (flags() & 0x10) != 0; }
  bool urg() const { return (flags() & 0x20) != 0; }
  NetU16 window() const { return u16(14); }
  IpChecksum checksum() const { return IpChecksum(u16(16).value()); }
};

}  // namespace Mivo

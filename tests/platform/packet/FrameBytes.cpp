#include "FrameBytes.h"

#include "packet/IpChecksum.h"

namespace PacketTest {

FrameBytes ipv4Header(uint8_t protocol, uint32_t src, uint32_t dst, uint16_t flagsAndOffset) {
  FrameBytes hdr;
  hdr.u8(0x45).u8(0).u16(20).u16(0x1234).u16(flagsAndOffset).u8(64).u8(protocol).u16(0);
  hdr.u32(src).u32(dst);
  return hdr.put16(10, Mivo::IpChecksum::over(hdr.bytes().data(), hdr.size()).value());
}

}  // namespace PacketTest

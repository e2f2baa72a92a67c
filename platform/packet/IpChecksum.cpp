#include "packet/IpChecksum.h"

#include <cstdio>
#include <ostream>

namespace Mivo {

IpChecksum IpChecksum::over(const uint8_t* bytes, size_t count) {
  // A 64-bit accumulator cannot overflow for any buffer that fits in memory
  // at 16 bits per word; the carries are folded back in at the end.
  uint64_t sum = 0;
  size_t i = 0;
  for (; i + 1 < count; i += 2) sum += (uint32_t{bytes[i]} << 8) | bytes[i + 1];
  if (i < count) sum += uint32_t{bytes[i]} << 8;
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return IpChecksum(static_cast<uint16_t>(~sum & 0xffff));
}

Zel::String8 IpChecksum::stringValue() const {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04x", static_cast<unsigned>(value_));
  return Zel::String8(buf);
}

std::ostream& operator<<(std::ostream& os, const IpChecksum& checksum) {
  return os << checksum.stringValue();
}

}  // namespace Mivo

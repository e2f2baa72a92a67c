#pragma once
// A 16-bit Internet checksum (the one's complement of the one's complement
// sum of 16-bit words), in host order.
//
// Computed over data that carries its own correct checksum field, the value
// is 0. Text form: "0x" and four lower-case hexadecimal digits ("0xb861").

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "zel/String8.h"

namespace Mivo {

class IpChecksum {
 public:
  constexpr IpChecksum(uint16_t value = 0) : value_(value) {}
  // The checksum over `count` bytes read as big-endian 16-bit words; an odd
  // last byte counts as the high half of a word whose low half is 0.
  static IpChecksum over(const uint8_t* bytes, size_t count);

  constexpr uint16_t value() const { return value_; }
  Zel::String8 stringValue() const;

  friend bool operator==(const IpChecksum&, const IpChecksum&) = default;
  friend auto operator<=>(const IpChecksum&, const IpChecksum&) = default;

 private:
  uint16_t value_;
};

std::ostream& operator<<(std::ostream& os, const IpChecksum& checksum);

}  // namespace Mivo

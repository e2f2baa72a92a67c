#pragma once
// The version number of an IP header (the high four bits of its first byte:
// 4 for IPv4, 6 for IPv6, any other value 0-15 for a malformed header).
//
// Text form: the number in decimal; the stream form uses the stream's own
// number formatting.

#include <compare>
#include <cstdint>
#include <iosfwd>

#include "zel/String8.h"

namespace Mivo {

class IpVersion {
 public:
  constexpr IpVersion(uint8_t value = 0) : value_(value) {}

  constexpr uint8_t value() const { return value_; }
  Zel::String8 stringValue() const;

  friend bool operator==(const IpVersion&, const IpVersion&) = default;
  friend auto operator<=>(const IpVersion&, const IpVersion&) = default;

 private:
  uint8_t value_;
};

std::ostream& operator<<(std::ostream& os, const IpVersion& version);

}  // namespace Mivo

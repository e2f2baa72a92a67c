#pragma once
// An IP protocol number: the IPv4 protocol field or an IPv6 next-header value
// (0-255).
//
// Text form: the number. The stream form writes the number with the stream's
// own number formatting, so "os << std::hex << proto" writes 11 for UDP.
// Parsed forms: a decimal number ("17") or a hexadecimal one with the "0x" or
// "0X" prefix ("0x11"); any other text, or a value above 255, raises a range
// exception. Protocol names are not part of this type.

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "zel/String8.h"

namespace Mivo {

class IpProto {
 public:
  constexpr IpProto(uint8_t value = 0) : value_(value) {}
  explicit IpProto(std::string_view text);

  constexpr uint8_t value() const { return value_; }
  Zel::String8 stringValue() const;

  friend bool operator==(const IpProto&, const IpProto&) = default;
  friend auto operator<=>(const IpProto&, const IpProto&) = default;

 private:
  uint8_t value_;
};

std::ostream& operator<<(std::ostream& os, const IpProto& proto);

}  // namespace Mivo

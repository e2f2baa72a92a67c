#pragma once
// An ICMP or ICMPv6 message code (0-255), as carried in the message header.
//
// Text form: the number; the stream form uses the stream's number formatting.

#include <compare>
#include <cstdint>
#include <iosfwd>

#include "zel/String8.h"

namespace Mivo {

class IcmpCode {
 public:
  constexpr IcmpCode(uint8_t value = 0) : value_(value) {}

  constexpr uint8_t value() const { return value_; }
  Zel::String8 stringValue() const;

  friend bool operator==(const IcmpCode&, const IcmpCode&) = default;
  friend auto operator<=>(const IcmpCode&, const IcmpCode&) = default;

 private:
  uint8_t value_;
};

std::ostream& operator<<(std::ostream& os, const IcmpCode& value);

}  // namespace Mivo

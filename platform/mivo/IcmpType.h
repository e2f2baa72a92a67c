#pragma once
// An ICMP or ICMPv6 message type (0-255), as carried in the message header.
//
// Text form: the number; the stream form uses the stream's number formatting.

#include <compare>
#include <cstdint>
#include <iosfwd>

#include "zel/String8.h"

namespace Mivo {

class IcmpType {
 public:
  constexpr IcmpType(uint8_t value = 0) : value_(value) {}

  constexpr uint8_t value() const { return value_; }
  Zel::String8 stringValue() const;

  friend bool operator==(const IcmpType&, const IcmpType&) = default;
  friend auto operator<=>(const IcmpType&, const IcmpType&) = default;

 private:
  uint8_t value_;
};

std::ostream& operator<<(std::ostream& os, const IcmpType& value);

}  // namespace Mivo

#pragma once
// A 16-bit field that travels in network byte order (a port, an EtherType,
// a length).
//
// value() gives the number in host order, valueNbo() in network order.
// fromBytes() reads the two wire bytes (high byte first) without any
// alignment demand. Text form: the number in decimal; the stream form uses
// the stream's own number formatting. The default value is 0.

#include <compare>
#include <cstdint>
#include <iosfwd>

#include "zel/String8.h"

namespace Mivo {

class NetU16 {
 public:
  constexpr NetU16() = default;
  // From two bytes in wire order.
  static constexpr NetU16 fromBytes(const uint8_t* bytes) {
    return NetU16(static_cast<uint16_t>((bytes[0] << 8) | bytes[1]));
  }
  static constexpr NetU16 fromHost(uint16_t hostOrder) { return NetU16(hostOrder); }

  constexpr uint16_t value() const { return value_; }
  uint16_t valueNbo() const;
  Zel::String8 stringValue() const;

  friend bool operator==(const NetU16&, const NetU16&) = default;
  friend auto operator<=>(const NetU16&, const NetU16&) = default;

 private:
  explicit constexpr NetU16(uint16_t hostOrder) : value_(hostOrder) {}

  uint16_t value_ = 0;
};

std::ostream& operator<<(std::ostream& os, const NetU16& value);

}  // namespace Mivo

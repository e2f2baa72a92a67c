#pragma once
// An IPv4 address.
//
// Held in host byte order; value() gives it in host order, valueNbo() in
// network order, fromNbo() and fromBytes() build it from wire data. Text form:
// dotted decimal "a.b.c.d" (each part 0-255, no leading zeros); any other text
// raises a range exception. The default value is 0.0.0.0.

#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>

#include "zel/String8.h"

namespace Mivo {

class IpAddr {
 public:
  constexpr IpAddr() = default;
  explicit constexpr IpAddr(uint32_t hostOrder) : value_(hostOrder) {}
  explicit IpAddr(std::string_view text);
  static IpAddr fromNbo(uint32_t networkOrder);
  // From four bytes in wire order.
  static IpAddr fromBytes(const uint8_t* bytes);

  constexpr uint32_t value() const { return value_; }
  uint32_t valueNbo() const;

  Zel::String8 stringValue() const;
  uint32_t hash() const { return value_; }

  friend bool operator==(const IpAddr&, const IpAddr&) = default;
  friend auto operator<=>(const IpAddr&, const IpAddr&) = default;

 private:
  uint32_t value_ = 0;
};

std::ostream& operator<<(std::ostream& os, const IpAddr& addr);

}  // namespace Mivo

template <>
struct std::hash<Mivo::IpAddr> {
  size_t operator()(const Mivo::IpAddr& a) const noexcept { return a.hash(); }
};

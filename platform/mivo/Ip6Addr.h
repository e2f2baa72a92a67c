#pragma once
// An IPv6 address, held as 16 bytes in network order.
//
// Text form: the standard compressed form in lower case ("2001:db8::1",
// "::ffff:10.0.0.1" for IPv4-mapped addresses). Parsed: any standard IPv6
// text; anything else raises a range exception. The default value is "::".

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>

#include "zel/String8.h"

namespace Mivo {

class Ip6Addr {
 public:
  static constexpr size_t size = 16;

  constexpr Ip6Addr() = default;
  explicit Ip6Addr(std::string_view text);
  // From 16 bytes in wire order.
  static Ip6Addr fromBytes(const uint8_t* bytes);

  uint8_t byte(size_t index) const;
  const uint8_t* data() const { return bytes_.data(); }

  Zel::String8 stringValue() const;
  uint32_t hash() const;

  friend bool operator==(const Ip6Addr&, const Ip6Addr&) = default;
  friend auto operator<=>(const Ip6Addr&, const Ip6Addr&) = default;

 private:
  std::array<uint8_t, size> bytes_{};
};

std::ostream& operator<<(std::ostream& os, const Ip6Addr& addr);

}  // namespace Mivo

template <>
struct std::hash<Mivo::Ip6Addr> {
  size_t operator()(const Mivo::Ip6Addr& a) const noexcept { return a.hash(); }
};

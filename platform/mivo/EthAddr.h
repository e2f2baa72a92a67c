#pragma once
// A 48-bit Ethernet (MAC) address, held as six bytes in address order.
//
// Text form: six two-digit hexadecimal bytes separated by ':'
// ("01:80:c2:00:00:0e"); printed in lower case, parsed in either case. Any
// other text raises a range exception. The address can also be read as three
// 16-bit words in address order (word 0 is bytes 0 and 1, byte 0 the high
// half), which is how masked comparisons take it. The default value is
// 00:00:00:00:00:00.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>

#include "zel/String8.h"

namespace Mivo {

class EthAddr {
 public:
  static constexpr size_t size = 6;

  constexpr EthAddr() = default;
  // From the three 16-bit words, in address order.
  EthAddr(uint16_t word0, uint16_t word1, uint16_t word2);
  explicit EthAddr(std::string_view text);
  // From six bytes in address (wire) order.
  static EthAddr fromBytes(const uint8_t* bytes);

  uint8_t byte(size_t index) const;
  void byteIs(size_t index, uint8_t value);
  // The 16-bit word of index 0, 1 or 2.
  uint16_t word(size_t index) const;
  const uint8_t* data() const { return bytes_.data(); }
  bool isZero() const;

  Zel::String8 stringValue() const;
  uint32_t hash() const;

  friend bool operator==(const EthAddr&, const EthAddr&) = default;
  friend auto operator<=>(const EthAddr&, const EthAddr&) = default;

 private:
  std::array<uint8_t, size> bytes_{};
};

std::ostream& operator<<(std::ostream& os, const EthAddr& addr);

}  // namespace Mivo

template <>
struct std::hash<Mivo::EthAddr> {
  size_t operator()(const Mivo::EthAddr& a) const noexcept { return a.hash(); }
};

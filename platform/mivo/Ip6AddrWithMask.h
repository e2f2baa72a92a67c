#pragma once
// An IPv6 address with a prefix-length mask (0-128).
//
// An address is contained when its first maskLen bits equal those of the
// stored address; the stored address is kept as given, unmasked.
//
// Text form: "address/len". Parsed forms: "address/len" and a bare address
// (length 128); any other text, or a length above 128, raises a range
// exception. The default value is ::/0, which contains every address.

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "mivo/Ip6Addr.h"

namespace Mivo {

class Ip6AddrWithMask {
 public:
  static constexpr uint32_t maxMaskLen = 128;

  Ip6AddrWithMask() = default;
  Ip6AddrWithMask(Ip6Addr address, uint32_t maskLen);
  explicit Ip6AddrWithMask(std::string_view text);

  const Ip6Addr& address() const { return address_; }
  uint32_t maskLen() const { return maskLen_; }
  bool contains(const Ip6Addr& addr) const;

  Zel::String8 stringValue() const;

  friend bool operator==(const Ip6AddrWithMask&, const Ip6AddrWithMask&) = default;

 private:
  Ip6Addr address_;
  uint32_t maskLen_ = 0;
};

std::ostream& operator<<(std::ostream& os, const Ip6AddrWithMask& addr);

}  // namespace Mivo

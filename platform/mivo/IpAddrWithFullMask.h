#pragma once
// An IPv4 address with a full 32-bit mask.
//
// The mask may hold any bit pattern, not only a prefix: an address is
// contained when it equals the stored address in every bit set in the mask
// (mask 255.0.255.0 compares the first and third bytes only, mask 0 admits
// every address). The address is kept as given, unmasked.
//
// Text form: "a.b.c.d/m.m.m.m", always with the full mask. Parsed forms:
// "a.b.c.d/m.m.m.m", "a.b.c.d/len" (len 0-32) and a bare "a.b.c.d" (mask
// 255.255.255.255); any other text raises a range exception. The default value
// is 0.0.0.0/0.0.0.0, which contains every address.

#include <iosfwd>
#include <string_view>

#include "mivo/IpAddr.h"

namespace Mivo {

class IpAddrWithFullMask {
 public:
  IpAddrWithFullMask() = default;
  IpAddrWithFullMask(IpAddr address, IpAddr mask) : address_(address), mask_(mask) {}
  explicit IpAddrWithFullMask(std::string_view text);
  // The mask of a prefix length 0-32; a longer one raises a range exception.
  static IpAddr prefixMask(uint32_t length);

  IpAddr address() const { return address_; }
  IpAddr mask() const { return mask_; }
  bool contains(IpAddr addr) const;
  // Is the mask a prefix (ones followed by zeros)?
  bool contiguous() const;
  // The prefix length of a contiguous mask, -1 otherwise.
  int prefixLength() const;

  Zel::String8 stringValue() const;

  friend bool operator==(const IpAddrWithFullMask&, const IpAddrWithFullMask&) = default;

 private:
  IpAddr address_;
  IpAddr mask_;
};

std::ostream& operator<<(std::ostream& os, const IpAddrWithFullMask& addr);

}  // namespace Mivo

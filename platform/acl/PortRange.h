#pragma once
// An inclusive range of transport ports: low <= port <= high.
//
// Text form: "low-high". The default value is 0-0.

#include <cstdint>
#include <iosfwd>

#include "zel/String8.h"

namespace Acl {

class PortRange {
 public:
  constexpr PortRange() = default;
  constexpr PortRange(uint16_t low, uint16_t high) : low_(low), high_(high) {}

  constexpr uint16_t low() const { return low_; }
  constexpr uint16_t high() const { return high_; }
  void lowIs(uint16_t low) { low_ = low; }
  void highIs(uint16_t high) { high_ = high; }
  constexpr bool contains(uint16_t port) const { return low_ <= port && port <= high_; }

  Zel::String8 stringValue() const;

  friend bool operator==(const PortRange&, const PortRange&) = default;

 private:
  uint16_t low_ = 0;
  uint16_t high_ = 0;
};

std::ostream& operator<<(std::ostream& os, const PortRange& range);

}  // namespace Acl

#pragma once
// Vantor::Marker: the index of one slot of a free control-plane mark queue,
// 0 (min) to 12288 (max). Made outside that range it raises the range
// exception "Marker::value < Marker::min or > Marker::max not allowed".
// Prints as its decimal number.

#include <cstdint>
#include <iosfwd>

namespace Vantor {

class Marker {
 public:
  static constexpr uint32_t min = 0;
  static constexpr uint32_t max = 12288;

  Marker() = default;
  explicit Marker(uint64_t value);

  uint32_t value() const { return value_; }
  friend bool operator==(const Marker&, const Marker&) = default;

 private:
  uint32_t value_ = 0;
};

std::ostream& operator<<(std::ostream& os, const Marker& marker);

}  // namespace Vantor

/*
 * Range-checks slot indices and prints them.
 */
#include "config/Marker.h"

#include <ostream>

#include "zel/Exception.h"

namespace Vantor {

Marker::Marker(uint64_t value) {
  // Tested before narrowing, since 4294967296 cast to 32 bits would become 0 and pass.
  if (value > max)
    Zel::throwRangeException("Marker::value < Marker::min or > Marker::max not allowed");
  value_ = static_cast<uint32_t>(value);
}

std::ostream& operator<<(std::ostream& os, const Marker& marker) { return os << marker.value(); }

}  // namespace Vantor

#include "mivo/IcmpType.h"

#include <ostream>
#include <string>

namespace Mivo {

Zel::String8 IcmpType::stringValue() const { return std::to_string(value_); }

std::ostream& operator<<(std::ostream& os, const IcmpType& value) {
  // Widened so that the stream prints a number, not a character.
  return os << static_cast<unsigned>(value.value());
}

}  // namespace Mivo

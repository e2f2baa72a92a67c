#include "packet/IpVersion.h"

#include <ostream>
#include <string>

namespace Mivo {

Zel::String8 IpVersion::stringValue() const { return std::to_string(value_); }

std::ostream& operator<<(std::ostream& os, const IpVersion& version) {
  // Widened so that the stream prints a number, not a character.
  return os << static_cast<unsigned>(version.value());
}

}  // namespace Mivo

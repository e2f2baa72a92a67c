/*
 * Prints a port range in decimal, low port first; the single port 22 reads 22-22.
 */
#include "acl/PortRange.h"

#include <ostream>

namespace Acl {

Zel::String8 PortRange::stringValue() const {
  return Zel::format("%u-%u", static_cast<unsigned>(low_), static_cast<unsigned>(high_));
}

std::ostream& operator<<(std::ostream& os, const PortRange& range) {
  return os << range.stringValue();
}

}  // namespace Acl

/*
 * Gives each port operator its text, which PortSpec also uses to begin its own text form.
 */
#include "acl/PortOper.h"

#include <ostream>

namespace Acl {

Zel::String8 stringValue(PortOper value) {
  switch (value) {
    case PortOper::any:
      return "any";
    case PortOper::eq:
      return "eq";
    case PortOper::neq:
      return "neq";
    case PortOper::gt:
      return "gt";
    case PortOper::lt:
      return "lt";
    case PortOper::range:
      return "range";
  }
  // Reached only by a value outside the enumerators, so 9 prints as PortOper(9).
  return Zel::format("PortOper(%u)", static_cast<unsigned>(value));
}

std::ostream& operator<<(std::ostream& os, PortOper value) { return os << stringValue(value); }

}  // namespace Acl

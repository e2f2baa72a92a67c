/*
 * Renders a TTL criterion as text, keeping unnamed operators visible by number: operator 7 with
 * value 64 gives "oper(7) 64".
 */
#include "acl/TtlSpec.h"

#include <ostream>

namespace Acl {

Zel::String8 TtlSpec::stringValue() const {
  // Widened from uint8_t to match the %u in the formats.
  unsigned value = value_;
  switch (oper_) {
    case operAny:
      return "any";
    case operEq:
      return Zel::format("eq %u", value);
    case operGt:
      return Zel::format("gt %u", value);
    case operLt:
      return Zel::format("lt %u", value);
    case operNeq:
      return Zel::format("neq %u", value);
    default:
      return Zel::format("oper(%d) %u", oper_, value);
  }
}

std::ostream& operator<<(std::ostream& os, const TtlSpec& spec) { return os << spec.stringValue(); }

}  // namespace Acl

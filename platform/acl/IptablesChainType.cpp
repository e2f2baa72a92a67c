/*
 * Converts a chain type to and from its text form.
 */
#include "acl/IptablesChainType.h"

#include <ostream>

namespace Acl {

Zel::String8 stringValue(IptablesChainType value) {
  switch (value) {
    case IptablesChainType::INPUT:
      return "INPUT";
    case IptablesChainType::FORWARD:
      return "FORWARD";
    case IptablesChainType::OUTPUT:
      return "OUTPUT";
  }
  // Reached only by a value that matches no enumerator: 7, cast to the type, prints as
  // IptablesChainType(7).
  return Zel::format("IptablesChainType(%u)", static_cast<unsigned>(value));
}

std::ostream& operator<<(std::ostream& os, IptablesChainType value) {
  return os << stringValue(value);
}

bool iptablesChainTypeFromText(std::string_view text, IptablesChainType* out) {
  return Zel::enumFromText(text, out);
}

}  // namespace Acl


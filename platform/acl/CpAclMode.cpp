/*
 * Converts the control-plane ACL mode to text, with streaming built on the same function.
 */
#include "acl/CpAclMode.h"

#include <ostream>

namespace Acl {

Zel::String8 stringValue(CpAclMode value) {
  switch (value) {
    case CpAclMode::global:
      return "global";
    case CpAclMode::perVrf:
      return "perVrf";
  }
  // The mode word may hold a value without a name; 2 falls past the switch and prints as
  // "CpAclMode(2)".
  return Zel::format("CpAclMode(%u)", static_cast<unsigned>(value));
}

std::ostream& operator<<(std::ostream& os, CpAclMode value) { return os << stringValue(value); }

bool cpAclModeFromText(std::string_view text, CpAclMode* out) {
  return Zel::enumFromText(text, out);
}

}  // namespace Acl


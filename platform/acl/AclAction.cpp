/*
 * Turns an action into text; the switch has no default, so an unnamed value such as 7 reaches the
 * numeric form.
 */
#include "acl/AclAction.h"

#include <ostream>

namespace Acl {

Zel::String8 stringValue(AclAction value) {
  switch (value) {
    case AclAction::permit:
      return "permit";
    case AclAction::deny:
      return "deny";
  }
  return Zel::format("AclAction(%u)", static_cast<unsigned>(value));
}

std::ostream& operator<<(std::ostream& os, AclAction value) { return os << stringValue(value); }

}  // namespace Acl

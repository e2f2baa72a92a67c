/*
 * Turns a direction into text, which also serves as AclIntf's entity name; an unnamed value such
 * as 2 prints numerically.
 */
#include "acl/AclDirection.h"

#include <ostream>

namespace Acl {

Zel::String8 stringValue(AclDirection value) {
  switch (value) {
    case AclDirection::in:
      return "in";
    case AclDirection::out:
      return "out";
  }
  return Zel::format("AclDirection(%u)", static_cast<unsigned>(value));
}

std::ostream& operator<<(std::ostream& os, AclDirection value) { return os << stringValue(value); }

}  // namespace Acl

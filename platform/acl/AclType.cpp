/*
 * Turns an AclType into text, which serves for printing and also as the entity name of the
 * per-family entities.
 */
#include "acl/AclType.h"

#include <ostream>

namespace Acl {

// Changing a word here renames the entities whose constructors pass this text to Zel::Entity, such
// as AclTypeConfig.
Zel::String8 stringValue(AclType value) {
  switch (value) {
    case AclType::ip:
      return "ip";
    case AclType::ipv6:
      return "ipv6";
    case AclType::mac:
      return "mac";
  }
  return Zel::format("AclType(%u)", static_cast<unsigned>(value));
}

std::ostream& operator<<(std::ostream& os, AclType value) { return os << stringValue(value); }

}  // namespace Acl

/*
 * Turns an AclTarget into text for printing; the stream operator goes through stringValue, so both
 * give the same spelling.
 */
#include "acl/AclTarget.h"

#include <ostream>

namespace Acl {

Zel::String8 stringValue(AclTarget value) {
  switch (value) {
    case AclTarget::cp:
      return "cp";
    case AclTarget::dp:
      return "dp";
    case AclTarget::service:
      return "service";
  }
  // Reached when no case matches: a stored 7 gives "AclTarget(7)", so an unnamed value stays
  // readable in output.
  return Zel::format("AclTarget(%u)", static_cast<unsigned>(value));
}

std::ostream& operator<<(std::ostream& os, AclTarget value) { return os << stringValue(value); }

}  // namespace Acl

#include "acl/IntfMark.h"

#include <ostream>
#include <string>

namespace Acl {

Zel::String8 IntfMark::stringValue() const {
  return "mark=" + std::to_string(mark_) + " aclName=" + aclName_;
}

std::ostream& operator<<(std::ostream& os, const IntfMark& mark) {
  return os << mark.stringValue();
}

}  // namespace Acl

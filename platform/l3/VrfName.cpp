#include "l3/VrfName.h"

#include <ostream>

#include "zel/Exception.h"

namespace L3 {

VrfName::VrfName(std::string_view name) {
  if (name.size() > maxBytes) Zel::throwRangeException("VrfName::bytes > 100 not allowed");
  name_ = Zel::String8(name);
}

std::ostream& operator<<(std::ostream& os, const VrfName& name) { return os << name.stringValue(); }

}  // namespace L3

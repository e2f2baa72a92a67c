#include "mivo/NamespaceName.h"

#include <ostream>

#include "zel/Exception.h"

namespace Mivo {

NamespaceName::NamespaceName(std::string_view name) {
  if (name.size() > maxBytes) Zel::throwRangeException("NamespaceName::bytes > 150 not allowed");
  name_ = Zel::String8(name);
}

std::ostream& operator<<(std::ostream& os, const NamespaceName& name) {
  return os << name.stringValue();
}

}  // namespace Mivo

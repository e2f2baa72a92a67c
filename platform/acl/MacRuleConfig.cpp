#include "acl/MacRuleConfig.h"

#include <ostream>

namespace Acl {

Zel::String8 MacRuleConfig::stringValue() const {
  return "action=" + Acl::stringValue(action_) + " log=" + (log_ ? "true" : "false") + " filter=(" +
         filter_.stringValue() + ")";
}

std::ostream& operator<<(std::ostream& os, const MacRuleConfig& rule) {
  return os << rule.stringValue();
}

}  // namespace Acl

#include "acl/IpRuleConfig.h"

#include <ostream>

namespace Acl {

Zel::String8 IpRuleConfig::stringValue() const {
  return "action=" + Acl::stringValue(action_) + " log=" + (log_ ? "true" : "false") + " filter=(" +
         filter_.stringValue() + ")";
}

std::ostream& operator<<(std::ostream& os, const IpRuleConfig& rule) {
  return os << rule.stringValue();
}

}  // namespace Acl

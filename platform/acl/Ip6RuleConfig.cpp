#include "acl/Ip6RuleConfig.h"

#include <ostream>

namespace Acl {

Zel::String8 Ip6RuleConfig::stringValue() const {
  return "action=" + Acl::stringValue(action_) + " log=" + (log_ ? "true" : "false") + " filter=(" +
         filter_.stringValue() + ")";
}

std::ostream& operator<<(std::ostream& os, const Ip6RuleConfig& rule) {
  return os << rule.stringValue();
}

}  // namespace Acl

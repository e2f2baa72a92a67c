#include "acl/Ip6RuleConfig.h"

namespace Acl {

// Compiled here once, whole, whatever its users call.
template class FamilyRuleConfig<Ip6Filter>;

}  // namespace Acl

#include "acl/IpRuleConfig.h"

namespace Acl {

// Compiled here once, whole, whatever its users call.
template class FamilyRuleConfig<IpFilter>;

}  // namespace Acl

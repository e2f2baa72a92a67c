#include "acl/MacRuleConfig.h"

namespace Acl {

// Compiled here once, whole, whatever its users call.
template class FamilyRuleConfig<MacFilter>;

}  // namespace Acl

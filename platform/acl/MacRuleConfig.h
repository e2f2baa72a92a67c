#pragma once
// One MAC ACL rule: its action, its log option and its MacFilter, in that order
// (acl/FamilyRuleConfig.h). The default value is the default rule: action
// permit, log off, every criterion of the filter open.
//
// Text form: "action=permit log=false filter=(...)".

#include "acl/FamilyRuleConfig.h"
#include "acl/MacFilter.h"

namespace Acl {

using MacRuleConfig = FamilyRuleConfig<MacFilter>;
extern template class FamilyRuleConfig<MacFilter>;

}  // namespace Acl

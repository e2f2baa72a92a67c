#pragma once
// One IPv4 ACL rule: its action, its log option and its IpFilter, in that order
// (acl/FamilyRuleConfig.h). The default value is the default rule: action
// permit, log off, every criterion of the filter open.
//
// Text form: "action=permit log=false filter=(...)".

#include "acl/FamilyRuleConfig.h"
#include "acl/IpFilter.h"

namespace Acl {

using IpRuleConfig = FamilyRuleConfig<IpFilter>;
extern template class FamilyRuleConfig<IpFilter>;

}  // namespace Acl

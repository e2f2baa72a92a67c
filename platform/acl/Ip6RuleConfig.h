#pragma once
// One IPv6 ACL rule: its action, its log option and its Ip6Filter, in that order
// (acl/FamilyRuleConfig.h). The default value is the default rule: action
// permit, log off, every criterion of the filter open.
//
// Text form: "action=permit log=false filter=(...)".

#include "acl/FamilyRuleConfig.h"
#include "acl/Ip6Filter.h"

namespace Acl {

using Ip6RuleConfig = FamilyRuleConfig<Ip6Filter>;
extern template class FamilyRuleConfig<Ip6Filter>;

}  // namespace Acl

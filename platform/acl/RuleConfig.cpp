/*
 * Wraps an IPv4 or IPv6 rule in one type. The filter variant alone records the family, so aclType
 * and the filter accessors all derive from it.
 */
#include "acl/RuleConfig.h"

#include <ostream>

#include "zel/Exception.h"

namespace Acl {

RuleConfig::RuleConfig(const IpRuleConfig& rule)
    : action_(rule.action()), log_(rule.log()), filter_(rule.filter()) {}

RuleConfig::RuleConfig(const Ip6RuleConfig& rule)
    : action_(rule.action()), log_(rule.log()), filter_(rule.filter()) {}

AclType RuleConfig::aclType() const {
  // A default rule reports ip, because a default variant holds its first alternative, IpFilter.
  return std::holds_alternative<IpFilter>(filter_) ? AclType::ip : AclType::ipv6;
}

const IpFilterBase& RuleConfig::filterBase() const {
  // The reference points into this rule's own variant, so it must not outlive the rule.
  if (const auto* filter = std::get_if<IpFilter>(&filter_)) return *filter;
  return std::get<Ip6Filter>(filter_);
}

const IpFilter& RuleConfig::ipFilter() const {
  ZEL_ASSERT(aclType() == Acl::ip());
  return std::get<IpFilter>(filter_);
}

const Ip6Filter& RuleConfig::ip6Filter() const {
  ZEL_ASSERT(aclType() == Acl::ipv6());
  return std::get<Ip6Filter>(filter_);
}

Zel::String8 RuleConfig::stringValue() const {
  // Rebuilds the family's record from the three parts, so that its text form is produced in one
  // place.
  if (aclType() == AclType::ip) return IpRuleConfig(action_, log_, ipFilter()).stringValue();
  return Ip6RuleConfig(action_, log_, ip6Filter()).stringValue();
}

std::ostream& operator<<(std::ostream& os, const RuleConfig& rule) {
  return os << rule.stringValue();
}

}  // namespace Acl

#pragma once
// One IPv4 or IPv6 ACL rule, as handed to rule rendering: its action, its log
// option and its filter, which is an IpFilter (IPv4) or an Ip6Filter (IPv6).
//
// Built implicitly from an IpRuleConfig or an Ip6RuleConfig, so either record
// can be passed where a RuleConfig is taken. aclType() tells the family;
// ipFilter() and ip6Filter() may only be asked of a rule of that family (an
// assertion otherwise); filterBase() serves both. The default value is the
// default IPv4 rule.
//
// Text form: that of the record it was built from.

#include <iosfwd>
#include <variant>

#include "acl/AclAction.h"
#include "acl/AclType.h"
#include "acl/Ip6Filter.h"
#include "acl/Ip6RuleConfig.h"
#include "acl/IpFilter.h"
#include "acl/IpRuleConfig.h"
#include "zel/String8.h"

namespace Acl {

class RuleConfig {
 public:
  RuleConfig() = default;
  RuleConfig(const IpRuleConfig& rule);
  RuleConfig(const Ip6RuleConfig& rule);

  AclAction action() const { return action_; }
  bool log() const { return log_; }
  // ip or ipv6.
  AclType aclType() const;
  const IpFilterBase& filterBase() const;
  const IpFilter& ipFilter() const;
  const Ip6Filter& ip6Filter() const;

  Zel::String8 stringValue() const;

  friend bool operator==(const RuleConfig&, const RuleConfig&) = default;

 private:
  AclAction action_ = AclAction::permit;
  bool log_ = false;
  std::variant<IpFilter, Ip6Filter> filter_;
};

std::ostream& operator<<(std::ostream& os, const RuleConfig& rule);

}  // namespace Acl

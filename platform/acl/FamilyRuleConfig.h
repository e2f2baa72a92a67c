#pragma once
// One ACL rule of one family: its action, its log option and its filter, in
// that order. The filter is the family's: IpFilter (IpRuleConfig), Ip6Filter
// (Ip6RuleConfig) or MacFilter (MacRuleConfig).
//
// A plain value. The default value is the default rule: action permit (0),
// log off, and the family's default filter (every criterion open); an
// identifier that a rule collection lacks reads as this value. Two rules are
// equal when action, log option and filter are.
//
// Text form: "action=permit log=false filter=(...)", the filter's text form
// in the brackets.

#include <ostream>

#include "acl/AclAction.h"
#include "zel/String8.h"

namespace Acl {

template <class Filter>
class FamilyRuleConfig {
 public:
  FamilyRuleConfig() = default;
  FamilyRuleConfig(AclAction action, bool log, const Filter& filter)
      : action_(action), log_(log), filter_(filter) {}

  AclAction action() const { return action_; }
  bool log() const { return log_; }
  const Filter& filter() const { return filter_; }

  void actionIs(AclAction action) { action_ = action; }
  void logIs(bool log) { log_ = log; }
  void filterIs(const Filter& filter) { filter_ = filter; }

  Zel::String8 stringValue() const {
    return "action=" + Acl::stringValue(action_) + " log=" + (log_ ? "true" : "false") +
           " filter=(" + filter_.stringValue() + ")";
  }

  friend bool operator==(const FamilyRuleConfig&, const FamilyRuleConfig&) = default;

 private:
  AclAction action_ = AclAction::permit;
  bool log_ = false;
  Filter filter_;
};

template <class Filter>
std::ostream& operator<<(std::ostream& os, const FamilyRuleConfig<Filter>& rule) {
  return os << rule.stringValue();
}

}  // namespace Acl

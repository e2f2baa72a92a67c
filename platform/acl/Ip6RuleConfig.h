#pragma once
// One IPv6 ACL rule: its action, its log option and its filter, in that order.
//
// A plain value. The default value is the default rule: action permit (0),
// log off, and the default Ip6Filter (every criterion open); an identifier that a
// rule collection lacks reads as this value.
//
// Text form: "action=permit log=false filter=(...)".

#include <iosfwd>

#include "acl/AclAction.h"
#include "acl/Ip6Filter.h"
#include "zel/String8.h"

namespace Acl {

class Ip6RuleConfig {
 public:
  Ip6RuleConfig() = default;
  Ip6RuleConfig(AclAction action, bool log, const Ip6Filter& filter)
      : action_(action), log_(log), filter_(filter) {}

  AclAction action() const { return action_; }
  bool log() const { return log_; }
  const Ip6Filter& filter() const { return filter_; }

  void actionIs(AclAction action) { action_ = action; }
  void logIs(bool log) { log_ = log; }
  void filterIs(const Ip6Filter& filter) { filter_ = filter; }

  Zel::String8 stringValue() const;

  friend bool operator==(const Ip6RuleConfig&, const Ip6RuleConfig&) = default;

 private:
  AclAction action_ = AclAction::permit;
  bool log_ = false;
  Ip6Filter filter_;
};

std::ostream& operator<<(std::ostream& os, const Ip6RuleConfig& rule);

}  // namespace Acl

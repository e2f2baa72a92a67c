#pragma once
// One IPv4 ACL rule: its action, its log option and its filter, in that order.
//
// A plain value. The default value is the default rule: action permit (0),
// log off, and the default IpFilter (every criterion open); an identifier that a
// rule collection lacks reads as this value.
//
// Text form: "action=permit log=false filter=(...)".

#include <iosfwd>

#include "acl/AclAction.h"
#include "acl/IpFilter.h"
#include "zel/String8.h"

namespace Acl {

class IpRuleConfig {
 public:
  IpRuleConfig() = default;
  IpRuleConfig(AclAction action, bool log, const IpFilter& filter)
      : action_(action), log_(log), filter_(filter) {}

  AclAction action() const { return action_; }
  bool log() const { return log_; }
  const IpFilter& filter() const { return filter_; }

  void actionIs(AclAction action) { action_ = action; }
  void logIs(bool log) { log_ = log; }
  void filterIs(const IpFilter& filter) { filter_ = filter; }

  Zel::String8 stringValue() const;

  friend bool operator==(const IpRuleConfig&, const IpRuleConfig&) = default;

 private:
  AclAction action_ = AclAction::permit;
  bool log_ = false;
  IpFilter filter_;
};

std::ostream& operator<<(std::ostream& os, const IpRuleConfig& rule);

}  // namespace Acl

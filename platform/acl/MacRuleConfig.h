#pragma once
// One MAC ACL rule: its action, its log option and its filter, in that order.
//
// A plain value. The default value is the default rule: action permit (0),
// log off, and the default MacFilter (every criterion open); an identifier that a
// rule collection lacks reads as this value.
//
// Text form: "action=permit log=false filter=(...)".

#include <iosfwd>

#include "acl/AclAction.h"
#include "acl/MacFilter.h"
#include "zel/String8.h"

namespace Acl {

class MacRuleConfig {
 public:
  MacRuleConfig() = default;
  MacRuleConfig(AclAction action, bool log, const MacFilter& filter)
      : action_(action), log_(log), filter_(filter) {}

  AclAction action() const { return action_; }
  bool log() const { return log_; }
  const MacFilter& filter() const { return filter_; }

  void actionIs(AclAction action) { action_ = action; }
  void logIs(bool log) { log_ = log; }
  void filterIs(const MacFilter& filter) { filter_ = filter; }

  Zel::String8 stringValue() const;

  friend bool operator==(const MacRuleConfig&, const MacRuleConfig&) = default;

 private:
  AclAction action_ = AclAction::permit;
  bool log_ = false;
  MacFilter filter_;
};

std::ostream& operator<<(std::ostream& os, const MacRuleConfig& rule);

}  // namespace Acl

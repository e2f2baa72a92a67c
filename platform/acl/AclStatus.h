#pragma once
// The status of one ACL in a status entity, named by the ACL.
//
// `version`: the version of the configuration its rule list was last made to
// match; `ruleStatus`: one RuleStatus per rule identifier (a rule it lacks
// reads as count 0, time 0.0); `counterUpdateTime`: when its counters were
// last brought up to date (seconds); `countersIncomplete`: some counter could
// not be read.

#include "acl/RuleStatus.h"
#include "acl/UniqueId.h"
#include "acl/UniqueIdStrep.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_ACL_STATUS_ATTRS(X)                                       \
  X(SCALAR, version, Version, Acl::UniqueId)                          \
  X(VALUEMAP, ruleStatus, RuleStatus, Acl::UniqueId, Acl::RuleStatus) \
  X(SCALAR, counterUpdateTime, CounterUpdateTime, double)             \
  X(SCALAR, countersIncomplete, CountersIncomplete, bool)

class AclStatus : public Zel::Entity {
  ZEL_MODEL_CLASS(AclStatus, Zel::Entity, "Acl::AclStatus", ACL_ACL_STATUS_ATTRS)
  explicit AclStatus(const Zel::Name& name) : Zel::Entity(name) {}
};

}  // namespace Acl

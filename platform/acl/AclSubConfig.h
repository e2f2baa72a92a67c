#pragma once
// One version of an ACL's rules.
//
// Keyed by its version (an Acl::UniqueId, also its entity name in decimal).
// `ruleBySequence` orders the rules: sequence number (ascending) to rule
// identifier. The rules themselves are kept by identifier, one table per
// family (`ipRuleById`, `ip6RuleById`, `macRuleById`); an identifier that a
// table lacks reads as that family's default rule (permit, log off, every
// criterion open), so a sequence entry without a rule stands for the default
// rule.

#include <cstdint>

#include "acl/Ip6RuleConfig.h"
#include "acl/IpRuleConfig.h"
#include "acl/MacRuleConfig.h"
#include "acl/UniqueId.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_ACL_SUB_CONFIG_ATTRS(X)                                        \
  X(KEY, version, Version, Acl::UniqueId)                                  \
  X(ORDVALUEMAP, ruleBySequence, RuleBySequence, uint32_t, Acl::UniqueId)  \
  X(VALUEMAP, ipRuleById, IpRuleById, Acl::UniqueId, Acl::IpRuleConfig)    \
  X(VALUEMAP, ip6RuleById, Ip6RuleById, Acl::UniqueId, Acl::Ip6RuleConfig) \
  X(VALUEMAP, macRuleById, MacRuleById, Acl::UniqueId, Acl::MacRuleConfig)

class AclSubConfig : public Zel::Entity {
  ZEL_MODEL_CLASS(AclSubConfig, Zel::Entity, "Acl::AclSubConfig", ACL_ACL_SUB_CONFIG_ATTRS)
  explicit AclSubConfig(const UniqueId& version);
};

}  // namespace Acl

#pragma once
// One chain of a plug-in filter table: `iptablesRule`, the plug-ins' rules
// by (plug-in name, rule number), kept and visited in that order. Adding,
// changing or removing a rule announces onIptablesRule(key). Writers store a
// rule under its own key.
//
// Keyed by its chain type (also its entity name).

#include "acl/IptablesChainType.h"
#include "acl/IptablesRule.h"
#include "acl/IptablesRuleKey.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_IPTABLES_CHAIN_ATTRS(X)                    \
  X(KEY, chainType, ChainType, Acl::IptablesChainType) \
  X(ORDVALUEMAP, iptablesRule, IptablesRule, Acl::IptablesRuleKey, Acl::IptablesRule)

class IptablesChain : public Zel::Entity {
  ZEL_MODEL_CLASS(IptablesChain, Zel::Entity, "Acl::IptablesChain", ACL_IPTABLES_CHAIN_ATTRS)
  explicit IptablesChain(IptablesChainType chainType);
};

}  // namespace Acl

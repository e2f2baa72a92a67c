#pragma once
// The plug-in filter table of one (ACL type, VRF): `chain`, its chains by
// type (the agent creates INPUT, FORWARD and OUTPUT), and `changeCounter`.
//
// Whoever changes the rules of a chain raises the change counter afterwards
// (changeCounterInc); its readers take every change of the counter as a
// change of the table's rules (the number of rules ahead of the ACL rules).
// Keyed by its (type, VRF) key; its entity name is "<type>:<vrf>".

#include <cstdint>

#include "acl/FilterTableAclKey.h"
#include "acl/IptablesChain.h"
#include "acl/IptablesChainType.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_ACL_PLUGIN_FILTER_TABLE_RULES_ATTRS(X)                       \
  X(KEY, aclKey, AclKey, Acl::FilterTableAclKey)                         \
  X(ENTITYMAP, chain, Chain, Acl::IptablesChainType, Acl::IptablesChain) \
  X(SCALAR, changeCounter, ChangeCounter, uint32_t)

class AclPluginFilterTableRules : public Zel::Entity {
  ZEL_MODEL_CLASS(AclPluginFilterTableRules, Zel::Entity, "Acl::AclPluginFilterTableRules",
                  ACL_ACL_PLUGIN_FILTER_TABLE_RULES_ATTRS)
  explicit AclPluginFilterTableRules(const FilterTableAclKey& aclKey);

  // The change counter plus one (wrapping), announced.
  void changeCounterInc() { changeCounterIs(changeCounter() + 1); }
};

}  // namespace Acl

#pragma once
// The plug-in rule table the agent hands to its ACL plug-ins: one filter
// table per (ACL type, VRF) key. The agent creates the tables (with their
// three chains) for the VRFs it programs; plug-ins write rules into them.

#include "acl/AclPluginFilterTableRules.h"
#include "acl/FilterTableAclKey.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_ACL_PLUGIN_RULES_ATTRS(X)                                      \
  X(ENTITYMAP, filterTableRules, FilterTableRules, Acl::FilterTableAclKey, \
    Acl::AclPluginFilterTableRules)

class AclPluginRules : public Zel::Entity {
  ZEL_MODEL_CLASS(AclPluginRules, Zel::Entity, "Acl::AclPluginRules", ACL_ACL_PLUGIN_RULES_ATTRS)
  explicit AclPluginRules(const Zel::Name& name) : Zel::Entity(name) {}
};

}  // namespace Acl

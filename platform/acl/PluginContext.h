#pragma once
// What the agent hands to its ACL plug-ins: the entity manager of the state
// database, the plug-in rule table and the redundancy status.
//
// The agent makes one, sets the three handles and gives it to the default
// plug-in loader, which keeps it alive for the plug-ins (DefaultPluginLoader).

#include "acl/AclPluginRules.h"
#include "redundancy/RedundancyStatus.h"
#include "zel/Model.h"
#include "zel/Notifier.h"
#include "zorbel/EntityManager.h"

namespace Acl {

#define ACL_PLUGIN_CONTEXT_ATTRS(X)                              \
  X(HANDLE, entityManager, EntityManager, Zorbel::EntityManager) \
  X(HANDLE, aclPluginRules, AclPluginRules, Acl::AclPluginRules) \
  X(HANDLE, redundancyStatus, RedundancyStatus, Redundancy::RedundancyStatus)

class PluginContext : public Zel::Notifier {
  ZEL_MODEL_CLASS(PluginContext, Zel::Notifier, "Acl::PluginContext", ACL_PLUGIN_CONTEXT_ATTRS)
  PluginContext() = default;
};

}  // namespace Acl

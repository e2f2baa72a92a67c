#pragma once
// The ACL bindings of interfaces for one family: `intf`, at most one binding
// table (AclIntf) per direction.
//
// Keyed by its type (also its entity name).

#include "acl/AclDirection.h"
#include "acl/AclIntf.h"
#include "acl/AclType.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_INTF_TYPE_CONFIG_ATTRS(X) \
  X(KEY, type, Type, Acl::AclType)    \
  X(ENTITYMAP, intf, Intf, Acl::AclDirection, Acl::AclIntf)

class IntfTypeConfig : public Zel::Entity {
  ZEL_MODEL_CLASS(IntfTypeConfig, Zel::Entity, "Acl::IntfTypeConfig", ACL_INTF_TYPE_CONFIG_ATTRS)
  explicit IntfTypeConfig(AclType type);
};

}  // namespace Acl

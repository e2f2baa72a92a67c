#pragma once
// The status of one family in a status entity.
//
// `acl`: the ACL statuses by name, kept and visited in ascending name order;
// `intf`: per direction the bindings reported (interface to ACL name).
// Keyed by its type (also its entity name).

#include "acl/AclDirection.h"
#include "acl/AclIntf.h"
#include "acl/AclStatus.h"
#include "acl/AclType.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_ACL_TYPE_STATUS_ATTRS(X)                   \
  X(KEY, type, Type, Acl::AclType)                     \
  X(ORDENTITYMAP, acl, Acl, Zel::Name, Acl::AclStatus) \
  X(ENTITYMAP, intf, Intf, Acl::AclDirection, Acl::AclIntf)

class AclTypeStatus : public Zel::Entity {
  ZEL_MODEL_CLASS(AclTypeStatus, Zel::Entity, "Acl::AclTypeStatus", ACL_ACL_TYPE_STATUS_ATTRS)
  explicit AclTypeStatus(AclType type);
};

}  // namespace Acl

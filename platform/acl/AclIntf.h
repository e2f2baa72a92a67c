#pragma once
// The ACL bindings of one direction: `intf`, interface to the name of the
// ACL bound there (an interface without an entry, or with an empty name, has
// none).
//
// Keyed by its direction (also its entity name). Used by the binding
// configuration and by the statuses alike.

#include "acl/AclDirection.h"
#include "mivo/IntfId.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_ACL_INTF_ATTRS(X)                     \
  X(KEY, direction, Direction, Acl::AclDirection) \
  X(VALUEMAP, intf, Intf, Mivo::IntfId, Zel::Name)

class AclIntf : public Zel::Entity {
  ZEL_MODEL_CLASS(AclIntf, Zel::Entity, "Acl::AclIntf", ACL_ACL_INTF_ATTRS)
  explicit AclIntf(AclDirection direction);
};

}  // namespace Acl

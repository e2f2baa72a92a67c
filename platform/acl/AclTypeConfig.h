#pragma once
// The ACL definitions of one family: `acl`, the ACLs by name, kept and
// visited in ascending name order.
//
// Keyed by its type (also its entity name). The caller of `aclIs(name, type)`
// passes the family's own type.

#include "acl/AclConfig.h"
#include "acl/AclType.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_ACL_TYPE_CONFIG_ATTRS(X) \
  X(KEY, type, Type, Acl::AclType)   \
  X(ORDENTITYMAP, acl, Acl, Zel::Name, Acl::AclConfig)

class AclTypeConfig : public Zel::Entity {
  ZEL_MODEL_CLASS(AclTypeConfig, Zel::Entity, "Acl::AclTypeConfig", ACL_ACL_TYPE_CONFIG_ATTRS)
  explicit AclTypeConfig(AclType type);
};

}  // namespace Acl

/*
 * Builds the per-family ACL table, naming the entity by its type's text ("ipv6" for
 * AclType::ipv6), and registers it.
 */
#include "acl/AclTypeConfig.h"

#include "zel/TypeRegistry.h"

namespace Acl {

AclTypeConfig::AclTypeConfig(AclType type) : Zel::Entity(stringValue(type)) { type_ = type; }

}  // namespace Acl

ZEL_REGISTER_TYPE(Acl::AclTypeConfig);

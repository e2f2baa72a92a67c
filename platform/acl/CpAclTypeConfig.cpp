/*
 * Builds the per-family control-plane configuration, with the type as key and its text as entity
 * name, and registers it.
 */
#include "acl/CpAclTypeConfig.h"

#include "zel/TypeRegistry.h"

namespace Acl {

CpAclTypeConfig::CpAclTypeConfig(AclType type) : Zel::Entity(stringValue(type)) { type_ = type; }

}  // namespace Acl

ZEL_REGISTER_TYPE(Acl::CpAclTypeConfig);

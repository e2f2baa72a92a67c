/*
 * Builds the per-family control-plane status, named by its type's text, and registers it under its
 * full name.
 */
#include "acl/CpAclTypeStatus.h"

#include "zel/TypeRegistry.h"

namespace Acl {

CpAclTypeStatus::CpAclTypeStatus(AclType type) : Zel::Entity(stringValue(type)) { type_ = type; }

}  // namespace Acl

ZEL_REGISTER_TYPE(Acl::CpAclTypeStatus);

/*
 * Builds the per-family status entity, deriving name and key from the same type so that they
 * agree, and registers it.
 */
#include "acl/AclTypeStatus.h"

#include "zel/TypeRegistry.h"

namespace Acl {

AclTypeStatus::AclTypeStatus(AclType type) : Zel::Entity(stringValue(type)) { type_ = type; }

}  // namespace Acl

ZEL_REGISTER_TYPE(Acl::AclTypeStatus);

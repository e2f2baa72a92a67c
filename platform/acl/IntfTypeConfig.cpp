/*
 * Builds the per-family binding configuration, using the type as key and its text as name, and
 * registers it.
 */
#include "acl/IntfTypeConfig.h"

#include "zel/TypeRegistry.h"

namespace Acl {

IntfTypeConfig::IntfTypeConfig(AclType type) : Zel::Entity(stringValue(type)) { type_ = type; }

}  // namespace Acl

ZEL_REGISTER_TYPE(Acl::IntfTypeConfig);

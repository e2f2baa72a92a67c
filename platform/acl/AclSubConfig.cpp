/*
 * Builds an AclSubConfig so that its entity name and its version key come from one value, and
 * registers the type.
 */
#include "acl/AclSubConfig.h"

#include "zel/TypeRegistry.h"

namespace Acl {

AclSubConfig::AclSubConfig(const UniqueId& version) : Zel::Entity(version.stringValue()) {
  version_ = version;
}

}  // namespace Acl

ZEL_REGISTER_TYPE(Acl::AclSubConfig);

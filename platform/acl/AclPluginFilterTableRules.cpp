/*
 * Joins the key's type and VRF texts into the entity name, then stores the key itself.
 */
#include "acl/AclPluginFilterTableRules.h"

#include "zel/TypeRegistry.h"

namespace Acl {

AclPluginFilterTableRules::AclPluginFilterTableRules(const FilterTableAclKey& aclKey)
    : Zel::Entity(stringValue(aclKey.aclType()) + ":" + aclKey.vrfName().stringValue()) {
  aclKey_ = aclKey;
}

}  // namespace Acl

ZEL_REGISTER_TYPE(Acl::AclPluginFilterTableRules);

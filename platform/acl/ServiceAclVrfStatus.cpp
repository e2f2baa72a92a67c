/*
 * Constructs the per-VRF status entity, whose name and key both come from vrfName, and registers
 * it.
 */
#include "acl/ServiceAclVrfStatus.h"

#include "zel/TypeRegistry.h"

namespace Acl {

ServiceAclVrfStatus::ServiceAclVrfStatus(const L3::VrfName& vrfName)
    : Zel::Entity(vrfName.stringValue()) {
  vrfName_ = vrfName;
}

}  // namespace Acl

ZEL_REGISTER_TYPE(Acl::ServiceAclVrfStatus);

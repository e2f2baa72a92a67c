/*
 * Constructs the per-VRF configuration entity, whose name and key both come from vrfName, and
 * registers it.
 */
#include "acl/ServiceAclVrfConfig.h"

#include "zel/TypeRegistry.h"

namespace Acl {

ServiceAclVrfConfig::ServiceAclVrfConfig(const L3::VrfName& vrfName)
    : Zel::Entity(vrfName.stringValue()) {
  vrfName_ = vrfName;
}

}  // namespace Acl

ZEL_REGISTER_TYPE(Acl::ServiceAclVrfConfig);

#pragma once
// The service ACL configuration of one VRF: `service`, service name to its
// ServiceAclConfig.
//
// Keyed by its VRF name (also its entity name).

#include "acl/ServiceAclConfig.h"
#include "l3/VrfName.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_SERVICE_ACL_VRF_CONFIG_ATTRS(X) \
  X(KEY, vrfName, VrfName, L3::VrfName)     \
  X(ENTITYMAP, service, Service, Zel::Name, Acl::ServiceAclConfig)

class ServiceAclVrfConfig : public Zel::Entity {
  ZEL_MODEL_CLASS(ServiceAclVrfConfig, Zel::Entity, "Acl::ServiceAclVrfConfig",
                  ACL_SERVICE_ACL_VRF_CONFIG_ATTRS)
  explicit ServiceAclVrfConfig(const L3::VrfName& vrfName);
};

}  // namespace Acl

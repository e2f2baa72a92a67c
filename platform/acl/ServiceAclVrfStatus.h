#pragma once
// The service ACLs installed in one VRF: `service`, service name to the name
// of the ACL installed for it.
//
// Keyed by its VRF name (also its entity name).

#include "l3/VrfName.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_SERVICE_ACL_VRF_STATUS_ATTRS(X) \
  X(KEY, vrfName, VrfName, L3::VrfName)     \
  X(VALUEMAP, service, Service, Zel::Name, Zel::Name)

class ServiceAclVrfStatus : public Zel::Entity {
  ZEL_MODEL_CLASS(ServiceAclVrfStatus, Zel::Entity, "Acl::ServiceAclVrfStatus",
                  ACL_SERVICE_ACL_VRF_STATUS_ATTRS)
  explicit ServiceAclVrfStatus(const L3::VrfName& vrfName);
};

}  // namespace Acl

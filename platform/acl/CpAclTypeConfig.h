#pragma once
// The control-plane ACL configuration of one family.
//
// `globalCpAcl`: VRF to the name of its control-plane ACL (global mode);
// `cpAcl`: interface to the name of its control-plane ACL (per-VRF mode);
// `serviceAcl`: VRF to its service ACL configuration. Keyed by its type (also
// its entity name).

#include "acl/AclType.h"
#include "acl/ServiceAclVrfConfig.h"
#include "l3/VrfName.h"
#include "mivo/IntfId.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_CP_ACL_TYPE_CONFIG_ATTRS(X)                         \
  X(KEY, type, Type, Acl::AclType)                              \
  X(VALUEMAP, globalCpAcl, GlobalCpAcl, L3::VrfName, Zel::Name) \
  X(VALUEMAP, cpAcl, CpAcl, Mivo::IntfId, Zel::Name)            \
  X(ENTITYMAP, serviceAcl, ServiceAcl, L3::VrfName, Acl::ServiceAclVrfConfig)

class CpAclTypeConfig : public Zel::Entity {
  ZEL_MODEL_CLASS(CpAclTypeConfig, Zel::Entity, "Acl::CpAclTypeConfig",
                  ACL_CP_ACL_TYPE_CONFIG_ATTRS)
  explicit CpAclTypeConfig(AclType type);
};

}  // namespace Acl

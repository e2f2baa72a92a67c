#pragma once
// The control-plane status of one family (published at "acl/status/cp").
//
// `cpAclStatus`: each control-plane ACL that has a mark, created with
// `cpAclStatusIs(name, mark)`; `intfToMark`: interface to its IntfMark (an
// interface without an entry reads as the empty mark); and what the
// packet-filter programmers installed: `globalCpAcl` (VRF to the ACL in force
// there, global mode) and `serviceAcl` (VRF to its installed service ACLs).
// Keyed by its type (also its entity name).

#include "acl/AclType.h"
#include "acl/CpAclStatus.h"
#include "acl/IntfMark.h"
#include "acl/ServiceAclVrfStatus.h"
#include "l3/VrfName.h"
#include "mivo/IntfId.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_CP_ACL_TYPE_STATUS_ATTRS(X)                               \
  X(KEY, type, Type, Acl::AclType)                                    \
  X(ENTITYMAP, cpAclStatus, CpAclStatus, Zel::Name, Acl::CpAclStatus) \
  X(VALUEMAP, intfToMark, IntfToMark, Mivo::IntfId, Acl::IntfMark)    \
  X(VALUEMAP, globalCpAcl, GlobalCpAcl, L3::VrfName, Zel::Name)       \
  X(ENTITYMAP, serviceAcl, ServiceAcl, L3::VrfName, Acl::ServiceAclVrfStatus)

class CpAclTypeStatus : public Zel::Entity {
  ZEL_MODEL_CLASS(CpAclTypeStatus, Zel::Entity, "Acl::CpAclTypeStatus",
                  ACL_CP_ACL_TYPE_STATUS_ATTRS)
  explicit CpAclTypeStatus(AclType type);
};

}  // namespace Acl

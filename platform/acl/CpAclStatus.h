#pragma once
// The control-plane status of one control-plane ACL, named by the ACL.
//
// `mark`: its control-plane mark, a constructor parameter fixed for the
// entry's life (asking again for the name with another mark raises
// name-in-use); `intf`: the interfaces bound to it (the flag is always true);
// `vrf`: the VRFs whose kernel rules hold its chain.

#include <cstdint>

#include "l3/VrfName.h"
#include "mivo/IntfId.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_CP_ACL_STATUS_ATTRS(X)            \
  X(KEY, mark, Mark, uint32_t)                \
  X(VALUEMAP, intf, Intf, Mivo::IntfId, bool) \
  X(VALUEMAP, vrf, Vrf, L3::VrfName, bool)

class CpAclStatus : public Zel::Entity {
  ZEL_MODEL_CLASS(CpAclStatus, Zel::Entity, "Acl::CpAclStatus", ACL_CP_ACL_STATUS_ATTRS)
  CpAclStatus(const Zel::Name& name, uint32_t mark);
  // Raises name-in-use when `mark` differs from the entry's.
  void zelCheckCtorArgs(uint32_t mark) const;
};

}  // namespace Acl

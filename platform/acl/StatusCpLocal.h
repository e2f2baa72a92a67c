#pragma once
// The control-plane status published at the agent's cell path of
// "acl/status/cp": `status`, one CpAclTypeStatus per family.

#include "acl/AclType.h"
#include "acl/CpAclTypeStatus.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_STATUS_CP_LOCAL_ATTRS(X) \
  X(ENTITYMAP, status, Status, Acl::AclType, Acl::CpAclTypeStatus)

class StatusCpLocal : public Zel::Entity {
  ZEL_MODEL_CLASS(StatusCpLocal, Zel::Entity, "Acl::StatusCpLocal", ACL_STATUS_CP_LOCAL_ATTRS)
  explicit StatusCpLocal(const Zel::Name& name) : Zel::Entity(name) {}
};

}  // namespace Acl

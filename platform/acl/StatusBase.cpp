#include "acl/StatusBase.h"

#include "zel/TypeRegistry.h"

namespace Acl {

void StatusBase::initialize() {
  // Writers reach a family's status without creating it (the counter
  // pollers, the configuration state machines), so every family has one from
  // the start.
  for (AclType type : {AclType::ip, AclType::ipv6, AclType::mac}) statusIs(type);
}

}  // namespace Acl

ZEL_REGISTER_TYPE(Acl::StatusBase);

/*
 * Names each binding entity after its direction, so ingress bindings are called "in".
 */
#include "acl/AclIntf.h"

#include "zel/TypeRegistry.h"

namespace Acl {

AclIntf::AclIntf(AclDirection direction) : Zel::Entity(stringValue(direction)) {
  direction_ = direction;
}

}  // namespace Acl

ZEL_REGISTER_TYPE(Acl::AclIntf);

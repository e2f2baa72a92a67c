/*
 * Stores the ACL's type at construction and compares later requests for the same ACL against it,
 * throwing on a mismatch.
 */
#include "acl/AclConfig.h"

#include "zel/Exception.h"
#include "zel/TypeRegistry.h"

namespace Acl {

AclConfig::AclConfig(const Zel::Name& name, AclType type) : Zel::Entity(name) { type_ = type; }

void AclConfig::zelCheckCtorArgs(AclType type) const {
  if (type == type_) return;
  Zel::throwNameInUseException(
      Zel::entityNameInUseText(name(), "type", stringValue(type), stringValue(type_)));
}

}  // namespace Acl

ZEL_REGISTER_TYPE(Acl::AclConfig);

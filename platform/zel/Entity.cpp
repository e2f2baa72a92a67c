/*
 * Builds an entity's path by recursion, ending at the parentless root.
 */
#include "zel/Entity.h"

#include "zel/TypeRegistry.h"

ZEL_REGISTER_TYPE(Zel::Dir);

namespace Zel {

String8 Entity::fullName() const {
  if (!parent_) return name_;
  return parent_->fullName() + "/" + name_;
}

}  // namespace Zel

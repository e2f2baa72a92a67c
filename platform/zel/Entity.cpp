#include "zel/Entity.h"

namespace Zel {

String8 Entity::fullName() const {
  if (!parent_) return name_;
  return parent_->fullName() + "/" + name_;
}

}  // namespace Zel

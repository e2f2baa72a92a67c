/*
 * Builds a control-plane ACL's status with its fixed mark, checks later requests for the same name
 * against that mark, and registers the type.
 */
#include "acl/CpAclStatus.h"

#include "zel/Exception.h"
#include "zel/TextForm.h"
#include "zel/TypeRegistry.h"

namespace Acl {

CpAclStatus::CpAclStatus(const Zel::Name& name, uint32_t mark) : Zel::Entity(name) { mark_ = mark; }

// With 260 stored, a request with 260 returns quietly and one with 261 raises; the text gets the
// requested mark first, then the stored one.
void CpAclStatus::zelCheckCtorArgs(uint32_t mark) const {
  if (mark == mark_) return;
  Zel::throwNameInUseException(
      Zel::entityNameInUseText(name(), "mark", Zel::valueToStrep(mark), Zel::valueToStrep(mark_)));
}

}  // namespace Acl

ZEL_REGISTER_TYPE(Acl::CpAclStatus);

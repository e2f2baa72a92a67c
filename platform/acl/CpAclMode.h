#pragma once
// The control-plane ACL mode word of the root ACL configuration.
//
// perVrf (1): control-plane ACLs per interface, selected by mark and applied
// per VRF; global (0): one control-plane ACL per VRF. Any other value may be
// stored; readers decide how they treat it (most test for global, some for
// perVrf exactly).
//
// Prints as its enumerator's name; a value without a name prints as
// "CpAclMode(<number>)". The text form reads back from the name or the number.

#include <cstdint>

#include "zel/Enumeration.h"
#include "zel/TextForm.h"

namespace Acl {

#define ACL_CP_ACL_MODE_VALUES(X) \
  X(global, 0)                    \
  X(perVrf, 1)

ZEL_ENUM(CpAclMode, uint32_t, ACL_CP_ACL_MODE_VALUES)

// The mode of a name or a decimal number; false when the text is neither.
inline bool cpAclModeFromText(std::string_view text, CpAclMode* out) {
  return Zel::enumFromText(text, out);
}

}  // namespace Acl

#pragma once
// Where ACL rules are installed: control-plane chains (cp), egress data-plane
// chains (dp) or service ACL chains (service).
//
// Prints as its enumerator's name; a value without a name prints as
// "AclTarget(<number>)".

#include <cstdint>

#include "zel/Enumeration.h"

namespace Acl {

#define ACL_TARGET_VALUES(X) \
  X(cp, 0)                   \
  X(dp, 1)                   \
  X(service, 2)

ZEL_ENUM(AclTarget, uint32_t, ACL_TARGET_VALUES)

constexpr AclTarget cp() { return AclTarget::cp; }
constexpr AclTarget dp() { return AclTarget::dp; }
constexpr AclTarget service() { return AclTarget::service; }

}  // namespace Acl

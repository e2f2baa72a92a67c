#pragma once
// The action of an ACL rule. Only 0 (permit) lets a packet through: every
// other value, named (deny) or not, denies it.
//
// Prints as its enumerator's name; a value without a name prints as
// "AclAction(<number>)".

#include <cstdint>

#include "zel/Enumeration.h"

namespace Acl {

#define ACL_ACTION_VALUES(X) \
  X(permit, 0)               \
  X(deny, 1)

ZEL_ENUM(AclAction, uint32_t, ACL_ACTION_VALUES)

constexpr AclAction permit() { return AclAction::permit; }
constexpr AclAction deny() { return AclAction::deny; }

}  // namespace Acl

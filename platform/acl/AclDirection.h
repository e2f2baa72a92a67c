#pragma once
// The direction an ACL applies in: ingress (in) or egress (out).
//
// Prints as its enumerator's name; a value without a name prints as
// "AclDirection(<number>)".

#include <cstdint>

#include "zel/Enumeration.h"

namespace Acl {

#define ACL_DIRECTION_VALUES(X) \
  X(in, 0)                      \
  X(out, 1)

ZEL_ENUM(AclDirection, uint32_t, ACL_DIRECTION_VALUES)

constexpr AclDirection in() { return AclDirection::in; }
constexpr AclDirection out() { return AclDirection::out; }

}  // namespace Acl

#pragma once
// The action of an ACL rule. Only 0 (permit) lets a packet through: every
// other value, named (deny) or not, denies it.
//
// Prints as its enumerator's name; a value without a name prints as
// "AclAction(<number>)".

#include <cstdint>
#include <iosfwd>

#include "zel/String8.h"

namespace Acl {

enum class AclAction : uint32_t {
  permit = 0,
  deny = 1,
};

constexpr AclAction permit() { return AclAction::permit; }
constexpr AclAction deny() { return AclAction::deny; }

Zel::String8 stringValue(AclAction value);
std::ostream& operator<<(std::ostream& os, AclAction value);

}  // namespace Acl

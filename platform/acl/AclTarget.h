#pragma once
// Where ACL rules are installed: control-plane chains (cp), egress data-plane
// chains (dp) or service ACL chains (service).
//
// Prints as its enumerator's name; a value without a name prints as
// "AclTarget(<number>)".

#include <cstdint>
#include <iosfwd>

#include "zel/String8.h"

namespace Acl {

enum class AclTarget : uint32_t {
  cp = 0,
  dp = 1,
  service = 2,
};

constexpr AclTarget cp() { return AclTarget::cp; }
constexpr AclTarget dp() { return AclTarget::dp; }
constexpr AclTarget service() { return AclTarget::service; }

Zel::String8 stringValue(AclTarget value);
std::ostream& operator<<(std::ostream& os, AclTarget value);

}  // namespace Acl

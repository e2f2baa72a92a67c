#pragma once
// The direction an ACL applies in: ingress (in) or egress (out).
//
// Prints as its enumerator's name; a value without a name prints as
// "AclDirection(<number>)".

#include <cstdint>
#include <iosfwd>

#include "zel/String8.h"

namespace Acl {

enum class AclDirection : uint32_t {
  in = 0,
  out = 1,
};

constexpr AclDirection in() { return AclDirection::in; }
constexpr AclDirection out() { return AclDirection::out; }

Zel::String8 stringValue(AclDirection value);
std::ostream& operator<<(std::ostream& os, AclDirection value);

}  // namespace Acl

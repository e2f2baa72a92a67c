#pragma once
// The family of an ACL: IPv4 (ip), IPv6 (ipv6) or MAC (mac).
//
// Prints as its enumerator's name; a value without a name prints as
// "AclType(<number>)".

#include <cstdint>
#include <iosfwd>

#include "zel/String8.h"

namespace Acl {

enum class AclType : uint32_t {
  ip = 0,
  ipv6 = 1,
  mac = 2,
};

constexpr AclType ip() { return AclType::ip; }
constexpr AclType ipv6() { return AclType::ipv6; }
constexpr AclType mac() { return AclType::mac; }

Zel::String8 stringValue(AclType value);
std::ostream& operator<<(std::ostream& os, AclType value);

}  // namespace Acl

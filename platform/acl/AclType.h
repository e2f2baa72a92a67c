#pragma once
// The family of an ACL: IPv4 (ip), IPv6 (ipv6) or MAC (mac).
//
// Prints as its enumerator's name; a value without a name prints as
// "AclType(<number>)".

#include <cstdint>

#include "zel/Enumeration.h"

namespace Acl {

#define ACL_TYPE_VALUES(X) \
  X(ip, 0)                 \
  X(ipv6, 1)               \
  X(mac, 2)

ZEL_ENUM(AclType, uint32_t, ACL_TYPE_VALUES)

constexpr AclType ip() { return AclType::ip; }
constexpr AclType ipv6() { return AclType::ipv6; }
constexpr AclType mac() { return AclType::mac; }

}  // namespace Acl

#pragma once
// A built-in chain of the kernel's filter table: INPUT (0), FORWARD (1) or
// OUTPUT (2).
//
// Prints as its enumerator's name; a value without a name prints as
// "IptablesChainType(<number>)". The text form reads back from the name or
// the number.

#include <cstdint>
#include <string_view>

#include "zel/Enumeration.h"
#include "zel/TextForm.h"

namespace Acl {

#define ACL_IPTABLES_CHAIN_TYPE_VALUES(X) \
  X(INPUT, 0)                             \
  X(FORWARD, 1)                           \
  X(OUTPUT, 2)

ZEL_ENUM(IptablesChainType, uint32_t, ACL_IPTABLES_CHAIN_TYPE_VALUES)

// The chain type of a name or a decimal number; false when the text is neither.
inline bool iptablesChainTypeFromText(std::string_view text, IptablesChainType* out) {
  return Zel::enumFromText(text, out);
}

}  // namespace Acl

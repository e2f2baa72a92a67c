#pragma once
// Small helpers the packet-filter programmer builds its restore texts with.
//
// Texts are built by appending to one std::string; no piece is ever joined
// by repeated concatenation of temporaries.

#include <cstdint>
#include <string>
#include <string_view>

#include "acl/AclType.h"
#include "iptables/RestoreTexts.h"

namespace Vantor {

inline RestoreFamily restoreFamily(Acl::AclType aclType) {
  return aclType == Acl::ip() ? RestoreFamily::ipv4 : RestoreFamily::ipv6;
}

// Appends every piece, in order.
template <class... Pieces>
void appendText(std::string& text, const Pieces&... pieces) {
  (text.append(std::string_view(pieces)), ...);
}

// A control-plane mark as rules write it: the mark in the upper 16 bits, as a
// 32-bit value printed as a signed decimal number.
inline int32_t markRuleValue(uint32_t mark) { return static_cast<int32_t>(mark << 16); }

}  // namespace Vantor

#pragma once
// The state of a VRF as its local status reports it.
//
// Only two values carry meaning for the VRF's users: up (1), the VRF exists
// in the kernel and may be programmed, and down (2), the VRF is going away.
// Any other number may appear (a status not yet decided reads unknown, 0)
// and means neither. The text form is the value's name ("up", "down",
// "unknown"); a number without a name prints as "VrfState(<number>)". Both
// forms, and a plain decimal number, read back.

#include <cstdint>
#include <string_view>

#include "zel/Enumeration.h"
#include "zel/TextForm.h"

namespace Ip {

#define IP_VRF_STATE_VALUES(X) \
  X(unknown, 0)                \
  X(up, 1)                     \
  X(down, 2)

ZEL_ENUM(VrfState, uint32_t, IP_VRF_STATE_VALUES)

// Reads one text form of a state; false when the text is none of them.
inline bool vrfStateFromText(std::string_view text, VrfState* state) {
  return Zel::enumFromText(text, state);
}

}  // namespace Ip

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
#include <iosfwd>
#include <string_view>

#include "zel/TextForm.h"

namespace Ip {

enum class VrfState : uint32_t {
  unknown = 0,
  up = 1,
  down = 2,
};

std::ostream& operator<<(std::ostream& os, VrfState state);

// Reads one text form of a state; false when the text is none of them.
bool vrfStateFromText(std::string_view text, VrfState* state);

}  // namespace Ip


#pragma once
// How a port specification selects ports: every port (any), the listed ports
// (eq), every port but the listed ones (neq), ports above (gt) or below (lt)
// one port, or an inclusive range of two ports (range).
//
// Prints as its enumerator's name; a value without a name prints as
// "PortOper(<number>)".

#include <cstdint>
#include <iosfwd>

#include "zel/String8.h"

namespace Acl {

enum class PortOper : uint32_t {
  any = 0,
  eq = 1,
  neq = 2,
  gt = 3,
  lt = 4,
  range = 5,
};

Zel::String8 stringValue(PortOper value);
std::ostream& operator<<(std::ostream& os, PortOper value);

}  // namespace Acl

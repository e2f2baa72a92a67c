#pragma once
// Turns a port specification into the inclusive port ranges it admits.
//
// portSpecToRanges writes the ranges into ranges[0 .. room) in ascending
// order, adjacent and repeated ports merged, and returns:
//   0    every port is admitted (PortOper::any); nothing is written;
//   n>0  that many ranges were written; a port is admitted when one of them
//        contains it;
//   -1   no port is admitted (gt 65535, lt 0), the port criterion is not one
//        this library builds, or the ranges do not fit in room; a caller must
//        then admit no port.
// A port criterion of at most ten ports needs at most 11 ranges (neq of ten
// separate ports), so room for 11 always suffices.

#include <cstdint>

#include "acl/PortRange.h"
#include "acl/PortSpec.h"

namespace Acl {

int32_t portSpecToRanges(PortRange* ranges, uint32_t room, const PortSpec& spec);

}  // namespace Acl

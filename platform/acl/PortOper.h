#pragma once
// How a port specification selects ports: every port (any), the listed ports
// (eq), every port but the listed ones (neq), ports above (gt) or below (lt)
// one port, or an inclusive range of two ports (range).
//
// Prints as its enumerator's name; a value without a name prints as
// "PortOper(<number>)".

#include <cstdint>

#include "zel/Enumeration.h"

namespace Acl {

#define ACL_PORT_OPER_VALUES(X) \
  X(any, 0)                     \
  X(eq, 1)                      \
  X(neq, 2)                     \
  X(gt, 3)                      \
  X(lt, 4)                      \
  X(range, 5)

ZEL_ENUM(PortOper, uint32_t, ACL_PORT_OPER_VALUES)

}  // namespace Acl

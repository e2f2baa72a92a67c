#pragma once
// Classification of management interface names.
//
// A management port is named "Management" followed by one number, or by two
// numbers separated by "/" ("Management0", "Management1", "Management1/1":
// the supervisor's physical port is "Management<slot>/1"). Each number is one
// or more decimal digits; names are case-sensitive. Management ports have no
// subinterfaces: "Management1.5" is not a management port.

#include "mivo/IntfId.h"

namespace Mivo {

class MgmtIntfId {
 public:
  MgmtIntfId() = delete;

  static bool isMgmtIntfId(const IntfId& intfId);
};

}  // namespace Mivo

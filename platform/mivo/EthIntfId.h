#pragma once
// Classification of Ethernet interface names.
//
// An Ethernet interface is named "Ethernet" followed by one or more port
// numbers separated by "/" ("Ethernet1", "Ethernet1/1", "Ethernet3/1/4"),
// optionally followed by "." and a subinterface number ("Ethernet1/1.100").
// Each number is one or more decimal digits. Names are case-sensitive and
// carry no blanks. A name with the subinterface part is a subinterface of the
// port named by the part before the "."; management ports ("Management...")
// are not Ethernet interfaces here (see MgmtIntfId).

#include "mivo/IntfId.h"

namespace Mivo {

class EthIntfId {
 public:
  EthIntfId() = delete;

  // Is the name an Ethernet port or an Ethernet subinterface?
  static bool isEthIntfId(const IntfId& intfId);
  // Is the name an Ethernet subinterface? False for every non-Ethernet name.
  static bool subIntf(const IntfId& intfId);
};

}  // namespace Mivo

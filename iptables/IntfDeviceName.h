#pragma once
// The kernel device name of an interface.
//
// The name its status in "interface/status/all" carries. When the interface
// has no status there, or its status names no device, the name follows the
// kernel naming of the platform's ports: the interface name's prefix
// "Ethernet" becomes "et", "Management" "ma", "Port-Channel" "po" and "Vlan"
// "vlan", and each "/" of the numbers after it becomes "_" ("Ethernet1/2"
// gives "et1_2", "Ethernet3.100" gives "et3.100"). Any other name has no
// device: the result is "". Callers check the result with isSafeDeviceName
// before it enters a restore text.

#include "interface/AllIntfStatusDir.h"
#include "mivo/IntfId.h"
#include "zel/String8.h"

namespace Vantor {

Zel::String8 intfDeviceName(const Interface::AllIntfStatusDir* allIntfStatusDir,
                            const Mivo::IntfId& intf);
// The name by the naming rule alone.
Zel::String8 fallbackDeviceName(const Mivo::IntfId& intf);

}  // namespace Vantor

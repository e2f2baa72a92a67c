#pragma once
// One interface as the device-name directory lists it: its status, the name
// of its kernel network device and that device's ifindex.
//
// The default value (no status, empty name, ifindex 0) stands for "not
// known"; readers treat an entry equal to it like a missing one. The ifindex
// is 0 while the kernel of this namespace has no device of that name. Values
// compare by the status object's identity and by name and ifindex.

#include <cstdint>
#include <iosfwd>

#include "interface/IntfStatus.h"
#include "zel/String8.h"

namespace Interface {

struct IntfStatusAndDeviceName {
  Zel::PtrConst<IntfStatus> intfStatus;
  Zel::String8 deviceName;
  uint32_t ifIndex = 0;

  bool empty() const { return !intfStatus && deviceName.empty() && ifIndex == 0; }

  friend bool operator==(const IntfStatusAndDeviceName& a, const IntfStatusAndDeviceName& b) {
    return a.intfStatus.ptr() == b.intfStatus.ptr() && a.deviceName == b.deviceName &&
           a.ifIndex == b.ifIndex;
  }
};

// "<interface> <device name> <ifindex>", "-" for a missing status.
std::ostream& operator<<(std::ostream& os, const IntfStatusAndDeviceName& v);

}  // namespace Interface

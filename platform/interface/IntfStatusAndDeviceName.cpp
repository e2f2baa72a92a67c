/*
 * Streams the three fields separated by spaces, testing the status before reading its id.
 */
#include "interface/IntfStatusAndDeviceName.h"

#include <ostream>

namespace Interface {

std::ostream& operator<<(std::ostream& os, const IntfStatusAndDeviceName& v) {
  if (v.intfStatus) {
    os << v.intfStatus->intfId();
  } else {
    os << '-';
  }
  return os << ' ' << v.deviceName << ' ' << v.ifIndex;
}

}  // namespace Interface

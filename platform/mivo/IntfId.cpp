#include "mivo/IntfId.h"

#include <ostream>

namespace Mivo {

std::ostream& operator<<(std::ostream& os, const IntfId& intfId) {
  return os << intfId.stringValue();
}

}  // namespace Mivo

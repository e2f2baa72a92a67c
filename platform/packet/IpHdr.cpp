#include "packet/IpHdr.h"

#include <algorithm>

namespace Mivo {

IpChecksum IpHdr::computedChecksum() const {
  ZEL_ASSERT(valid());
  // A header length that claims more than is present makes the header
  // invalid by its length anyway; the sum must still stop at the buffer's end.
  return IpChecksum::over(data(), std::min(headerBytes(), available()));
}

}  // namespace Mivo

#include "packet/Pkt.h"

#include <algorithm>

namespace Mivo {

bool Pkt::delSharedHeadData(size_t count) {
  if (count > bytes()) {
    // Clamping rather than refusing: a caller that strips more than there is
    // has lost track of the packet, and an empty rest cannot be misread.
    start_ = buffer_.size();
    return false;
  }
  start_ += count;
  return true;
}

bool Pkt::stringValueIs(std::string_view content) {
  const size_t taken = std::min(content.size(), capacity_);
  const auto* begin = reinterpret_cast<const uint8_t*>(content.data());
  buffer_.assign(begin, begin + taken);
  start_ = 0;
  return taken == content.size();
}

}  // namespace Mivo

#include "mivo/IpAddrWithFullMask.h"

#include <bit>
#include <ostream>
#include <string>

#include "mivo/NumberText.h"
#include "zel/Exception.h"

namespace Mivo {

IpAddrWithFullMask::IpAddrWithFullMask(std::string_view text) {
  size_t slash = text.find('/');
  address_ = IpAddr(text.substr(0, slash));
  if (slash == std::string_view::npos) {
    mask_ = IpAddr(0xffffffffu);
    return;
  }
  std::string_view maskText = text.substr(slash + 1);
  if (maskText.find('.') != std::string_view::npos) {
    mask_ = IpAddr(maskText);
    return;
  }
  // Parsed with a wide limit so that "/33" reports the length, not the text.
  auto length = parseDecimal(maskText, 0xffffffffu);
  if (!length) {
    Zel::throwRangeException("IpAddrWithFullMask: invalid text '" + std::string(text) + "'");
  }
  mask_ = prefixMask(static_cast<uint32_t>(*length));
}

IpAddr IpAddrWithFullMask::prefixMask(uint32_t length) {
  if (length > 32) Zel::throwRangeException("IpAddrWithFullMask::prefixLength > 32 not allowed");
  // A shift by 32 is undefined, so the empty prefix is its own case.
  return IpAddr(length == 0 ? 0u : 0xffffffffu << (32 - length));
}

bool IpAddrWithFullMask::contains(IpAddr addr) const {
  return ((addr.value() ^ address_.value()) & mask_.value()) == 0;
}

bool IpAddrWithFullMask::contiguous() const {
  uint32_t inverted = ~mask_.value();
  // The inverse of a prefix is a run of low ones: adding one clears them all.
  return (inverted & (inverted + 1)) == 0;
}

int IpAddrWithFullMask::prefixLength() const {
  return contiguous() ? std::popcount(mask_.value()) : -1;
}

Zel::String8 IpAddrWithFullMask::stringValue() const {
  return address_.stringValue() + "/" + mask_.stringValue();
}

std::ostream& operator<<(std::ostream& os, const IpAddrWithFullMask& addr) {
  return os << addr.stringValue();
}

}  // namespace Mivo

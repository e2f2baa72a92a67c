#include "mivo/Ip6AddrWithMask.h"

#include <cstring>
#include <ostream>
#include <string>

#include "mivo/NumberText.h"
#include "zel/Exception.h"

namespace Mivo {

namespace {

void checkMaskLen(uint64_t maskLen) {
  if (maskLen > Ip6AddrWithMask::maxMaskLen) {
    Zel::throwRangeException("Ip6AddrWithMask::maskLen > 128 not allowed");
  }
}

}  // namespace

Ip6AddrWithMask::Ip6AddrWithMask(Ip6Addr address, uint32_t maskLen)
    : address_(address), maskLen_(maskLen) {
  checkMaskLen(maskLen);
}

Ip6AddrWithMask::Ip6AddrWithMask(std::string_view text) {
  size_t slash = text.find('/');
  address_ = Ip6Addr(text.substr(0, slash));
  if (slash == std::string_view::npos) {
    maskLen_ = maxMaskLen;
    return;
  }
  // Parsed with a wide limit so that "/129" reports the length, not the text.
  auto maskLen = parseDecimal(text.substr(slash + 1), 0xffffffffu);
  if (!maskLen) {
    Zel::throwRangeException("Ip6AddrWithMask: invalid text '" + std::string(text) + "'");
  }
  checkMaskLen(*maskLen);
  maskLen_ = static_cast<uint32_t>(*maskLen);
}

bool Ip6AddrWithMask::contains(const Ip6Addr& addr) const {
  // The software matcher asks this once per rule of an ACL: whole bytes at
  // once. maskLen_ is at most 128, so `whole` stays within the 16 bytes and
  // a partial byte exists only below 16.
  const uint32_t whole = maskLen_ / 8;
  if (std::memcmp(addr.data(), address_.data(), whole) != 0) return false;
  const uint32_t bits = maskLen_ % 8;
  if (bits == 0) return true;
  const uint8_t mask = static_cast<uint8_t>(0xff << (8 - bits));
  return ((addr.data()[whole] ^ address_.data()[whole]) & mask) == 0;
}

Zel::String8 Ip6AddrWithMask::stringValue() const {
  return address_.stringValue() + "/" + std::to_string(maskLen_);
}

std::ostream& operator<<(std::ostream& os, const Ip6AddrWithMask& addr) {
  return os << addr.stringValue();
}

}  // namespace Mivo

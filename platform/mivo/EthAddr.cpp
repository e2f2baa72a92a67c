#include "mivo/EthAddr.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "mivo/NumberText.h"
#include "zel/Exception.h"

namespace Mivo {

EthAddr::EthAddr(uint16_t word0, uint16_t word1, uint16_t word2) {
  const uint16_t words[3] = {word0, word1, word2};
  for (size_t i = 0; i < 3; ++i) {
    bytes_[2 * i] = static_cast<uint8_t>(words[i] >> 8);
    bytes_[2 * i + 1] = static_cast<uint8_t>(words[i] & 0xff);
  }
}

EthAddr::EthAddr(std::string_view text) {
  // Exactly "hh:hh:hh:hh:hh:hh": 17 characters with the separators at fixed
  // places; signs and blanks fail the digit parse.
  bool ok = text.size() == 3 * size - 1;
  for (size_t i = 0; ok && i < size; ++i) {
    auto v = parseHex(text.substr(3 * i, 2), 0xff);
    ok = v.has_value() && (i == 0 || text[3 * i - 1] == ':');
    if (ok) bytes_[i] = static_cast<uint8_t>(*v);
  }
  if (!ok) Zel::throwRangeException("EthAddr: invalid text '" + std::string(text) + "'");
}

EthAddr EthAddr::fromBytes(const uint8_t* bytes) {
  ZEL_ASSERT(bytes != nullptr);
  EthAddr addr;
  for (size_t i = 0; i < size; ++i) addr.bytes_[i] = bytes[i];
  return addr;
}

uint8_t EthAddr::byte(size_t index) const {
  ZEL_ASSERT(index < size);
  return bytes_[index];
}

void EthAddr::byteIs(size_t index, uint8_t value) {
  ZEL_ASSERT(index < size);
  bytes_[index] = value;
}

uint16_t EthAddr::word(size_t index) const {
  ZEL_ASSERT(index < 3);
  return static_cast<uint16_t>((bytes_[2 * index] << 8) | bytes_[2 * index + 1]);
}

bool EthAddr::isZero() const { return *this == EthAddr(); }

Zel::String8 EthAddr::stringValue() const {
  char buf[3 * size];
  std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", bytes_[0], bytes_[1], bytes_[2],
                bytes_[3], bytes_[4], bytes_[5]);
  return Zel::String8(buf);
}

uint32_t EthAddr::hash() const {
  return Zel::textHash(std::string_view(reinterpret_cast<const char*>(bytes_.data()), size));
}

std::ostream& operator<<(std::ostream& os, const EthAddr& addr) { return os << addr.stringValue(); }

}  // namespace Mivo

#include "mivo/Ip6Addr.h"

#include <arpa/inet.h>

#include <cstring>
#include <ostream>
#include <string>

#include "zel/Exception.h"

namespace Mivo {

Ip6Addr::Ip6Addr(std::string_view text) {
  // The longest valid text is INET6_ADDRSTRLEN - 1 characters; anything longer
  // is refused before it is copied.
  if (text.size() >= INET6_ADDRSTRLEN ||
      inet_pton(AF_INET6, std::string(text).c_str(), bytes_.data()) != 1) {
    Zel::throwRangeException("Ip6Addr: invalid text '" + std::string(text) + "'");
  }
}

Ip6Addr Ip6Addr::fromBytes(const uint8_t* bytes) {
  ZEL_ASSERT(bytes != nullptr);
  Ip6Addr addr;
  std::memcpy(addr.bytes_.data(), bytes, size);
  return addr;
}

uint8_t Ip6Addr::byte(size_t index) const {
  ZEL_ASSERT(index < size);
  return bytes_[index];
}

Zel::String8 Ip6Addr::stringValue() const {
  char buf[INET6_ADDRSTRLEN];
  const char* text = inet_ntop(AF_INET6, bytes_.data(), buf, sizeof buf);
  ZEL_ASSERT(text != nullptr);
  return Zel::String8(text);
}

uint32_t Ip6Addr::hash() const {
  return Zel::textHash(std::string_view(reinterpret_cast<const char*>(bytes_.data()), size));
}

std::ostream& operator<<(std::ostream& os, const Ip6Addr& addr) { return os << addr.stringValue(); }

}  // namespace Mivo

#include "mivo/IpAddr.h"

#include <arpa/inet.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "zel/Exception.h"

namespace Mivo {

IpAddr::IpAddr(std::string_view text) {
  // inet_pton takes only the strict dotted-quad form (no octal, no short
  // forms), which is what a configured address should look like.
  in_addr a{};
  if (text.size() > 15 || inet_pton(AF_INET, std::string(text).c_str(), &a) != 1) {
    Zel::throwRangeException("IpAddr: invalid text '" + std::string(text) + "'");
  }
  value_ = ntohl(a.s_addr);
}

IpAddr IpAddr::fromNbo(uint32_t networkOrder) { return IpAddr(ntohl(networkOrder)); }

IpAddr IpAddr::fromBytes(const uint8_t* bytes) {
  ZEL_ASSERT(bytes != nullptr);
  return IpAddr((uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]});
}

uint32_t IpAddr::valueNbo() const { return htonl(value_); }

Zel::String8 IpAddr::stringValue() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", value_ >> 24, (value_ >> 16) & 0xff,
                (value_ >> 8) & 0xff, value_ & 0xff);
  return Zel::String8(buf);
}

std::ostream& operator<<(std::ostream& os, const IpAddr& addr) { return os << addr.stringValue(); }

}  // namespace Mivo

/*
 * Assembles netlink messages and small IPv4 packets as byte strings. A message starts as a netlink
 * header with a zero length plus the family header; attributes are appended in call order, and
 * bytes() fills in the length last, so a test can force a false one. Netlink's own fields are
 * written in host order, while packet fields and 32-bit attribute values are in network order.
 */
#include "tests/logging/NflogMessageBytes.h"

#include <arpa/inet.h>

#include <cstring>

#include "packet/IpChecksum.h"

namespace VantorTest {

namespace {

// Writes in host order; callers that need network order convert first.
void putU16(std::string& s, size_t at, uint16_t v) { std::memcpy(&s[at], &v, 2); }
void putU32(std::string& s, size_t at, uint32_t v) { std::memcpy(&s[at], &v, 4); }
void pad4(std::string& s) { s.resize((s.size() + 3) & ~size_t{3}, '\0'); }

// The length at 0 stays zero until the message is complete. The sequence number at 8 stays zero
// for good.
std::string header(uint16_t type, uint16_t flags, uint32_t pid) {
  std::string s(16, '\0');
  putU16(s, 4, type);
  putU16(s, 6, flags);
  putU32(s, 12, pid);
  return s;
}

}  // namespace

NflogMessageBytes::NflogMessageBytes(uint16_t type, uint16_t flags, uint32_t pid)
    : bytes_(header(type, flags, pid)) {
  bytes_ += std::string("\x02\x00\x00\x02", 4);  // AF_INET, version 0, group 2
}

NflogMessageBytes& NflogMessageBytes::attr(uint16_t type, const std::string& payload) {
  std::string a(4, '\0');
  // The length covers the 4-byte attribute header and the payload but not the padding: 5 bytes of
  // payload give 9, while 12 bytes are appended.
  putU16(a, 0, static_cast<uint16_t>(4 + payload.size()));
  putU16(a, 2, type);
  a += payload;
  pad4(a);
  bytes_ += a;
  return *this;
}

NflogMessageBytes& NflogMessageBytes::attrU32(uint16_t type, uint32_t hostValue) {
  const uint32_t be = htonl(hostValue);
  return attr(type, std::string(reinterpret_cast<const char*>(&be), 4));
}

NflogMessageBytes& NflogMessageBytes::hwHeader(uint16_t etherType) {
  std::string eth = std::string("\x02\x00\x00\x00\x00\x02\x02\x00\x00\x00\x00\x01", 12);
  eth += static_cast<char>(etherType >> 8);
  eth += static_cast<char>(etherType & 0xff);
  return attr(16, eth);
}

NflogMessageBytes& NflogMessageBytes::lengthIs(uint32_t len) {
  forcedLen_ = len;
  forced_ = true;
  return *this;
}

std::string NflogMessageBytes::bytes() const {
  // Works on a copy, so more attributes can follow a call.
  std::string out = bytes_;
  putU32(out, 0, forced_ ? forcedLen_ : static_cast<uint32_t>(out.size()));
  return out;
}

std::string netlinkMessage(uint16_t type, const std::string& payload, uint32_t pid) {
  std::string s = header(type, 0, pid) + payload;
  // Taken before padding, so the length names the real end of the payload.
  putU32(s, 0, static_cast<uint32_t>(s.size()));
  pad4(s);
  return s;
}

std::string ipv4Packet(uint8_t protocol, const std::string& src, const std::string& dst,
                       const std::string& l4) {
  std::string h(20, '\0');
  h[0] = 0x45;
  const uint16_t total = htons(static_cast<uint16_t>(20 + l4.size()));
  std::memcpy(&h[2], &total, 2);
  h[8] = 64;
  h[9] = static_cast<char>(protocol);
  in_addr a{};
  inet_pton(AF_INET, src.c_str(), &a);
  std::memcpy(&h[12], &a, 4);
  inet_pton(AF_INET, dst.c_str(), &a);
  std::memcpy(&h[16], &a, 4);
  // Summed while the checksum field is still zero, so it has to come after the other header fields
  // are set.
  const uint16_t sum =
      htons(Mivo::IpChecksum::over(reinterpret_cast<const uint8_t*>(h.data()), h.size()).value());
  std::memcpy(&h[10], &sum, 2);
  return h + l4;
}

std::string udpHeader(uint16_t sport, uint16_t dport) {
  std::string u(8, '\0');
  putU16(u, 0, htons(sport));
  putU16(u, 2, htons(dport));
  return u;
}

std::string tcpHeader(uint16_t sport, uint16_t dport) {
  std::string t(20, '\0');
  putU16(t, 0, htons(sport));
  putU16(t, 2, htons(dport));
  // A data offset of 5 words, which is 20 bytes and no options.
  t[12] = 0x50;
  return t;
}

}  // namespace VantorTest

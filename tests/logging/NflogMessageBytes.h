#pragma once
// Builds nfnetlink_log messages byte by byte for the NFLOG tests: a netlink
// header, the family header and attributes, each padded as the kernel pads
// them.

#include <linux/netlink.h>

#include <cstdint>
#include <string>
#include <vector>

namespace VantorTest {

class NflogMessageBytes {
 public:
  explicit NflogMessageBytes(uint16_t type = (4 << 8) | 0, uint16_t flags = 0, uint32_t pid = 0);

  NflogMessageBytes& attr(uint16_t type, const std::string& payload);
  NflogMessageBytes& attrU32(uint16_t type, uint32_t hostValue);  // big-endian payload
  // An Ethernet header with the given EtherType (the HWHEADER attribute).
  NflogMessageBytes& hwHeader(uint16_t etherType);
  // nlmsg_len becomes `len` instead of the bytes written.
  NflogMessageBytes& lengthIs(uint32_t len);

  // The message, its nlmsg_len set.
  std::string bytes() const;

 private:
  std::string bytes_;
  uint32_t forcedLen_ = 0;
  bool forced_ = false;
};

// A bare netlink message of a type with `payload` after the header.
std::string netlinkMessage(uint16_t type, const std::string& payload = "", uint32_t pid = 0);
// A 20-byte IPv4 header with a right checksum, then `l4`.
std::string ipv4Packet(uint8_t protocol, const std::string& src, const std::string& dst,
                       const std::string& l4 = "");
// A UDP header (8 bytes) or TCP header (20 bytes) with the ports.
std::string udpHeader(uint16_t sport, uint16_t dport);
std::string tcpHeader(uint16_t sport, uint16_t dport);

}  // namespace VantorTest

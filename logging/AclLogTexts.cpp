/*
 * Turns parsed packet headers into the text of an ACL log message. The summary takes the protocol
 * name from the IP header, then adds ports or the ICMP type and code from the first transport
 * header present. Protocol numbers without a table entry are printed in decimal.
 */
#include "logging/AclLogTexts.h"

#include <array>
#include <utility>

namespace Vantor {

namespace {

// Looked up in this order; the first equal number names the protocol.
constexpr std::array<std::pair<uint8_t, const char*>, 10> kProtocolNames{{
    {1, "icmp"},
    {2, "igmp"},
    {6, "tcp"},
    {17, "udp"},
    {89, "ospf"},
    {103, "pim"},
    {112, "vrrp"},
    {124, "isis"},
    {59, "ipv6"},
    {58, "icmpv6"},
}};

Zel::String8 withPort(const Zel::String8& address, Mivo::NetU16 port) {
  return Zel::format("%s(%u)", address.c_str(), static_cast<unsigned>(port.value()));
}

}  // namespace

Zel::String8 getL3AndL4Info(const Mivo::IpHdr& ip, const Mivo::TcpHdr& tcp, const Mivo::UdpHdr& udp,
                            const Mivo::IcmpHdr& icmp) {
  if (!ip) return Zel::String8();
  const Zel::String8 protocol = protocolToString(ip.protocol());
  Zel::String8 src = ip.src().stringValue();
  Zel::String8 dst = ip.dst().stringValue();
  // The protocol name comes from the IP header and not from this choice, so a TCP packet without a
  // TCP view still reads "tcp", just without ports.
  if (tcp) {
    src = withPort(src, tcp.srcPort());
    dst = withPort(dst, tcp.dstPort());
  } else if (udp) {
    src = withPort(src, udp.srcPort());
    dst = withPort(dst, udp.dstPort());
  } else if (icmp) {
    const Zel::String8 typeAndCode =
        Zel::format("type=%u code=%u", static_cast<unsigned>(icmp.type().value()),
                    static_cast<unsigned>(icmp.code().value()));
    // ICMP has no ports: the addresses stay bare and type and code follow the destination, which
    // needs a format of its own.
    return Zel::format("%s %s -> %s %s", protocol.c_str(), src.c_str(), dst.c_str(),
                       typeAndCode.c_str());
  }
  return Zel::format("%s %s -> %s", protocol.c_str(), src.c_str(), dst.c_str());
}

Zel::String8 protocolToString(Mivo::IpProto protocol) {
  for (const auto& [number, name] : kProtocolNames) {
    if (number == protocol.value()) return Zel::String8(name);
  }
  return Zel::format("%u", static_cast<unsigned>(protocol.value()));
}

}  // namespace Vantor

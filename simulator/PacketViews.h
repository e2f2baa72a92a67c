#pragma once
// The network and transport header views of one packet, as the loggers
// decode them to match it (simulator/AclSimulator.h).
//
// At most one network view is set (IPv4 or IPv6), and a transport view only
// with its network view: TCP or UDP behind either, ICMP behind IPv4 only,
// ICMPv6 behind IPv6 only. An empty view means the packet has no such header
// (or too short a one). The views point into the packet's buffer and stay
// valid while it lives.

#include "packet/Icmp6Hdr.h"
#include "packet/IcmpHdr.h"
#include "packet/Ip6Hdr.h"
#include "packet/IpHdr.h"
#include "packet/TcpHdr.h"
#include "packet/UdpHdr.h"

namespace Vantor {

struct PacketViews {
  Mivo::IpHdr ip;
  Mivo::Ip6Hdr ip6;
  Mivo::TcpHdr tcp;
  Mivo::UdpHdr udp;
  Mivo::IcmpHdr icmp;
  Mivo::Icmp6Hdr icmp6;
};

}  // namespace Vantor

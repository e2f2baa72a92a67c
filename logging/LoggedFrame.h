#pragma once
// The decoding of one Ethernet frame that a packet-access device delivered
// for ACL logging.
//
// decodeLoggedFrame() walks the frame at the packet's current first byte:
// it drops runts (13 bytes or fewer) and link-local control frames
// (destination 01:80:c2:00:00:xx of the outer header), strips the Ethernet
// header, one inner Ethernet header behind EtherType 0x8134 (whose addresses
// then count) and one 802.1Q tag, then takes at most one network view (IPv4
// checked by hasValidIpHeader, IPv6 by hasValidIp6Header) and at most one
// transport view behind it (not stripped). A network or transport header
// that is short or unsound leaves the frame without that view; it is still
// matched by its MAC addresses. Traces go to the "Acl" facility: drops at
// level 0, decoding detail at level 9.
//
// The views point into the packet's buffer; they stay valid while the
// packet lives. Nothing is ever read or stripped past the packet's end: an
// inner header behind 0x8134 needs its full 14 bytes, else the frame has no
// inner header and no network view (the EtherType stays 0x8134).

#include <cstdint>

#include "packet/Eth8021QHdr.h"
#include "packet/EthHdr.h"
#include "packet/Pkt.h"
#include "simulator/PacketViews.h"

namespace Vantor {

// The network and transport views are the PacketViews base.
struct LoggedFrame : PacketViews {
  // Decoded far enough to be matched (false: a runt or a link-local frame).
  bool matchable = false;
  // The Ethernet header in use: the inner one behind 0x8134, else the outer.
  Mivo::EthHdr eth;
  Mivo::Eth8021QHdr tag;
  // After every strip, in host order.
  uint16_t etherType = 0;
};

constexpr uint16_t kEtherTypeInnerEth = 0x8134;
constexpr uint16_t kEtherType8021Q = 0x8100;
constexpr uint16_t kEtherTypeIpv4 = 0x0800;
constexpr uint16_t kEtherTypeIpv6 = 0x86dd;

// Decodes the frame, moving the packet's start past the headers it strips.
LoggedFrame decodeLoggedFrame(const Mivo::Pkt::Ptr& pkt);

// Decodes the IPv4 header at the packet's start and the transport header
// behind it into `views` (ip, and tcp, udp or icmp), as decodeLoggedFrame
// does behind the EtherType 0x0800: the IPv4 header is taken and stripped
// only when sound, the transport view only behind a head fragment and when
// whole. The NFLOG road, which gets no Ethernet header in the packet, uses
// it alone. The other views are not touched.
void decodeLoggedIpv4(const Mivo::Pkt::Ptr& pkt, PacketViews& views);

}  // namespace Vantor

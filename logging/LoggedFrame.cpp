/*
 * Turns a packet into header views by peeling it from the front: a link or network header is
 * viewed at the packet's current first byte and then stripped, so that the next header starts
 * there. The steps therefore depend on their order, and a view has to be taken before its header
 * goes. A layer that cannot be read ends the walk, and the views found up to then stay in the
 * result. The transport header comes last and is left in the packet.
 */
#include "logging/LoggedFrame.h"

#include <ios>

#include "logging/PacketHeaderChecks.h"
#include "model/Trace.h"

namespace Vantor {

namespace {

constexpr const char* kTraceSource = "Vantor";
// An Ethernet header takes 14 bytes, so 14 is the first length that can be viewed and stripped.
constexpr size_t kRuntBytes = 13;
constexpr uint8_t kIpProtoIcmp = 1;
constexpr uint8_t kIpProtoTcp = 6;
constexpr uint8_t kIpProtoUdp = 17;
constexpr uint8_t kIpProtoIcmp6 = 58;

// Clearing the last byte of the local address lets one comparison cover the whole block:
// 01:80:c2:00:00:0e becomes 01:80:c2:00:00:00 and matches, while 01:80:c2:00:01:00 does not.
bool isLinkLocalControl(const Mivo::EthHdr& eth) {
  static const Mivo::EthAddr kBridgeGroup("01:80:c2:00:00:00");
  Mivo::EthAddr dst = eth.dst();
  dst.byteIs(5, 0);
  return dst == kBridgeGroup;
}

// A transport view of `protocol` at the packet's start, when enough bytes
// are there for it; traced when too few are.
template <class Hdr>
Hdr transportView(const Mivo::Pkt& pkt, const char* name) {
  const Hdr view = Hdr::at(pkt);
  if (!view) ACL_TRACE(9, "Truncated " << name << " header: " << pkt.bytes() << " bytes");
  return view;
}

// The transport view behind a network header (not stripped): TCP and UDP
// behind either family, ICMP behind IPv4 only, ICMPv6 behind IPv6 only.
void takeTransport(const Mivo::Pkt& pkt, Mivo::IpProto protocol, bool ipv6, PacketViews& views) {
  switch (protocol.value()) {
    case kIpProtoTcp:
      views.tcp = transportView<Mivo::TcpHdr>(pkt, "TCP");
      break;
    case kIpProtoUdp:
      views.udp = transportView<Mivo::UdpHdr>(pkt, "UDP");
      break;
    case kIpProtoIcmp:
      if (!ipv6) views.icmp = transportView<Mivo::IcmpHdr>(pkt, "ICMP");
      break;
    case kIpProtoIcmp6:
      if (ipv6) views.icmp6 = transportView<Mivo::Icmp6Hdr>(pkt, "ICMPv6");
      break;
    default:
      break;
  }
}

void decodeIpv6(const Mivo::Pkt::Ptr& pkt, LoggedFrame& frame) {
  if (pkt->bytes() < Mivo::Ip6Hdr::minBytes || !hasValidIp6Header(pkt)) {
    ACL_TRACE(9, "Invalid or truncated IPv6 header: " << pkt->bytes() << " bytes");
    return;
  }
  frame.ip6 = Mivo::Ip6Hdr::at(*pkt);
  pkt->delSharedHeadData(Mivo::Ip6Hdr::minBytes);
  ACL_TRACE(9, "IPv6 protocol: " << std::hex << frame.ip6.nextHeader());
  // Extension headers are not walked: behind one there is no transport view.
  takeTransport(*pkt, frame.ip6.nextHeader(), true, frame);
}

}  // namespace

void decodeLoggedIpv4(const Mivo::Pkt::Ptr& pkt, PacketViews& views) {
  if (pkt->bytes() < Mivo::IpHdr::minBytes || !hasValidIpHeader(pkt)) {
    ACL_TRACE(9, "Invalid or truncated IP header: " << pkt->bytes() << " bytes");
    return;
  }
  views.ip = Mivo::IpHdr::at(*pkt);
  // The length comes from the header itself, so options are stripped with it: a header length
  // field of 6 means 24 bytes, and the transport header is looked for behind those, not behind the
  // first 20.
  pkt->delSharedHeadData(views.ip.headerBytes());
  // A later fragment starts in the middle of the datagram's data, and those bytes would be taken
  // for ports or ICMP types. The IPv4 view is already stored, so the packet still has its
  // addresses and protocol.
  if (views.ip.fragmentOffset() != 0) {
    ACL_TRACE(9, "Not a head fragment");
    return;
  }
  ACL_TRACE(9, "IP protocol: " << std::hex << views.ip.protocol());
  takeTransport(*pkt, views.ip.protocol(), false, views);
}

LoggedFrame decodeLoggedFrame(const Mivo::Pkt::Ptr& pkt) {
  LoggedFrame frame;
  if (!pkt || pkt->bytes() <= kRuntBytes) {
    ACL_TRACE(0, "Discarding runt packet of length " << (pkt ? pkt->bytes() : 0));
    return frame;
  }
  frame.eth = Mivo::EthHdr::at(*pkt);
  pkt->delSharedHeadData(Mivo::EthHdr::minBytes);
  if (isLinkLocalControl(frame.eth)) {
    ACL_TRACE(0, "Discarding link-local L2 control packet with DMAC " << frame.eth.dst());
    return frame;
  }
  frame.matchable = true;
  frame.etherType = frame.eth.etherType().value();
  if (frame.etherType == kEtherTypeInnerEth) {
    const Mivo::EthHdr inner = Mivo::EthHdr::at(*pkt);
    if (inner) {
      frame.eth = inner;
      frame.etherType = inner.etherType().value();
      pkt->delSharedHeadData(Mivo::EthHdr::minBytes);
      ACL_TRACE(9, "Stripped ACL WUKO Eth header.");
    } else {
      // Too short to hold the inner header: matched by the outer addresses
      // only, with no network view.
      ACL_TRACE(9, "Truncated ACL WUKO Eth header: " << pkt->bytes() << " bytes");
    }
  }
  // One tag is taken, not a stack: with 0x8100, 0x8100, 0x0800 the type ends as the second 0x8100
  // and neither network branch below runs. A tag cut short leaves 0x8100 in place, with the same
  // result.
  if (frame.etherType == kEtherType8021Q) {
    frame.tag = Mivo::Eth8021QHdr::at(*pkt);
    if (frame.tag) {
      frame.etherType = frame.tag.etherType().value();
      pkt->delSharedHeadData(Mivo::Eth8021QHdr::minBytes);
      ACL_TRACE(9, "Stripped 802.1Q header.");
    }
  }
  ACL_TRACE(9, "EtherType: " << std::hex << frame.etherType);
  if (frame.etherType == kEtherTypeIpv4) {
    decodeLoggedIpv4(pkt, frame);
  } else if (frame.etherType == kEtherTypeIpv6) {
    decodeIpv6(pkt, frame);
  }
  return frame;
}

}  // namespace Vantor

#pragma once
// The texts the ACL log messages carry, shared by both packet-logging roads.
//
// Built only once a rule with the log option has matched; they keep no state
// and read only the header views they are given (each may be none).

#include "mivo/IpProto.h"
#include "packet/IcmpHdr.h"
#include "packet/IpHdr.h"
#include "packet/TcpHdr.h"
#include "packet/UdpHdr.h"
#include "zel/String8.h"

namespace Vantor {

// The layer-3 and layer-4 summary of an IPv4 packet: "tcp 10.0.0.1(1024) ->
// 10.0.0.2(22)" with the ports of a TCP (else UDP) header, "icmp 10.0.0.1 ->
// 10.0.0.2 type=8 code=0" with an ICMP header, "tcp 10.0.0.1 -> 10.0.0.2"
// with no transport header (a non-head fragment). TCP goes before UDP and UDP
// before ICMP. Without an IPv4 header the text is empty.
Zel::String8 getL3AndL4Info(const Mivo::IpHdr& ip, const Mivo::TcpHdr& tcp, const Mivo::UdpHdr& udp,
                            const Mivo::IcmpHdr& icmp);

// The protocol's lower-case name (icmp igmp tcp udp ospf pim vrrp isis, and
// "ipv6" for 59, the IPv6 no-next-header value, "icmpv6" for 58), or its
// number in decimal for any other ("41").
Zel::String8 protocolToString(Mivo::IpProto protocol);

}  // namespace Vantor

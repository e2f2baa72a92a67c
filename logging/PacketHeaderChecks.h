#pragma once
// Whether a received network header is sound enough to be matched.
//
// Both packet-logging roads (the packet-access devices and the NFLOG socket)
// check the header at the packet's current first byte before they take a
// view of it. A rejected header only gives false and one level-9 trace (the
// reason) to the "Acl" facility; nothing is dropped or counted here. The
// checks read only bytes the packet holds, whatever its header claims.

#include "packet/Pkt.h"

namespace Vantor {

// The IPv4 header at the packet's first byte: false, with the first failing
// test traced, for a header length beyond the packet ("IP header too long:
// N bytes"), a wrong checksum ("Invalid IP checksum"), a version other than 4
// ("Invalid IP version: V") or a header length under 20 bytes ("IP header too
// short: N bytes"). The length against the packet is tested first so that
// the checksum is never summed over bytes the packet lacks. The total-length
// field and the options are not looked at. The caller has made sure that at
// least 20 bytes remain; fewer (or no packet) is false as well.
bool hasValidIpHeader(const Mivo::Pkt::Ptr& pkt);

// The IPv6 header at the packet's first byte: false, traced "Invalid IPv6
// version: V", when its version is not 6. Nothing else of the header is
// tested. The caller has made sure that at least 40 bytes remain; fewer (or
// no packet) is false as well.
bool hasValidIp6Header(const Mivo::Pkt::Ptr& pkt);

}  // namespace Vantor

/*
 * Tests a received packet's network header step by step and returns false at the first failure, so
 * each later test can rely on what the earlier ones established. Both functions first take a
 * header view of the packet, and a view that tests false ends the check before any field is read.
 */
#include "logging/PacketHeaderChecks.h"

#include "model/Trace.h"
#include "packet/Ip6Hdr.h"
#include "packet/IpHdr.h"

namespace Vantor {

namespace {
constexpr const char* kTraceSource = "Vantor";
}

bool hasValidIpHeader(const Mivo::Pkt::Ptr& pkt) {
  if (!pkt) return false;
  const Mivo::IpHdr ip = Mivo::IpHdr::at(*pkt);
  if (!ip) {
    ACL_TRACE(9, "IP header too short: " << pkt->bytes() << " bytes");
    return false;
  }
  // A header length beyond the packet fails anyway; testing it before the
  // checksum keeps the sum within the packet's bytes.
  if (ip.headerBytes() > pkt->bytes()) {
    ACL_TRACE(9, "IP header too long: " << ip.headerBytes() << " bytes");
    return false;
  }
  // The sum covers the stored checksum field too, so an intact header comes out as 0.
  if (ip.computedChecksum() != Mivo::IpChecksum(0)) {
    ACL_TRACE(9, "Invalid IP checksum");
    return false;
  }
  if (ip.version() != Mivo::IpVersion(4)) {
    ACL_TRACE(9, "Invalid IP version: " << ip.version());
    return false;
  }
  // A length field of 4 claims 16 bytes, which passes the upper bound above, so the minimum needs
  // its own test.
  if (ip.headerBytes() < Mivo::IpHdr::minBytes) {
    ACL_TRACE(9, "IP header too short: " << ip.headerBytes() << " bytes");
    return false;
  }
  return true;
}

bool hasValidIp6Header(const Mivo::Pkt::Ptr& pkt) {
  if (!pkt) return false;
  const Mivo::Ip6Hdr ip6 = Mivo::Ip6Hdr::at(*pkt);
  if (!ip6) return false;
  if (ip6.version() != Mivo::IpVersion(6)) {
    ACL_TRACE(9, "Invalid IPv6 version: " << ip6.version());
    return false;
  }
  return true;
}

}  // namespace Vantor

#pragma once
// The criteria that IPv4 and IPv6 rule filters share.
//
// Fields and defaults (the default value leaves every criterion open):
//   protocol     IP protocol (IPv6: next header), 0 any          default 0
//   ttl          TTL / hop-limit criterion                       default any
//   sport, dport source and destination ports                    default any
//   tracked      the packet belongs to a tracked connection      default false
//   tcpFlags     TCP flag bits the packet must carry (tcpFin..)  default 0
//   established  the TCP packet carries ACK or RST               default false
//   icmpType     ICMP / ICMPv6 type, icmpAny (0xFFFF) any        default any
//   icmpCode     ICMP / ICMPv6 code, icmpAny (0xFFFF) any        default any
//   tni, vni     tunnel / VXLAN network identifiers, 0-16777215  default 0
// Mutators of tni and vni refuse larger values with a range exception
// ("IpFilterBase::tni > 16777215 not allowed").

#include <cstdint>
#include <iosfwd>

#include "acl/PortSpec.h"
#include "acl/TtlSpec.h"
#include "zel/String8.h"

namespace Acl {

class IpFilterBase {
 public:
  static constexpr uint16_t icmpAny = 0xFFFF;
  static constexpr uint32_t maxNetworkId = 16777215;
  static constexpr uint32_t tcpFin = 0x01;
  static constexpr uint32_t tcpSyn = 0x02;
  static constexpr uint32_t tcpRst = 0x04;
  static constexpr uint32_t tcpPsh = 0x08;
  static constexpr uint32_t tcpAck = 0x10;
  static constexpr uint32_t tcpUrg = 0x20;

  uint8_t protocol() const { return protocol_; }
  const TtlSpec& ttl() const { return ttl_; }
  const PortSpec& sport() const { return sport_; }
  const PortSpec& dport() const { return dport_; }
  bool tracked() const { return tracked_; }
  uint32_t tcpFlags() const { return tcpFlags_; }
  bool established() const { return established_; }
  uint16_t icmpType() const { return icmpType_; }
  uint16_t icmpCode() const { return icmpCode_; }
  uint32_t tni() const { return tni_; }
  uint32_t vni() const { return vni_; }

  void protocolIs(uint8_t protocol) { protocol_ = protocol; }
  void ttlIs(const TtlSpec& ttl) { ttl_ = ttl; }
  void sportIs(const PortSpec& sport) { sport_ = sport; }
  void dportIs(const PortSpec& dport) { dport_ = dport; }
  void trackedIs(bool tracked) { tracked_ = tracked; }
  void tcpFlagsIs(uint32_t tcpFlags) { tcpFlags_ = tcpFlags; }
  void establishedIs(bool established) { established_ = established; }
  void icmpTypeIs(uint16_t icmpType) { icmpType_ = icmpType; }
  void icmpCodeIs(uint16_t icmpCode) { icmpCode_ = icmpCode; }
  void tniIs(uint32_t tni);
  void vniIs(uint32_t vni);

  // The fields in record order, "protocol=6 ttl=any sport=any ...".
  Zel::String8 stringValue() const;

  friend bool operator==(const IpFilterBase&, const IpFilterBase&) = default;

 private:
  uint8_t protocol_ = 0;
  TtlSpec ttl_;
  PortSpec sport_;
  PortSpec dport_;
  bool tracked_ = false;
  uint32_t tcpFlags_ = 0;
  bool established_ = false;
  uint16_t icmpType_ = icmpAny;
  uint16_t icmpCode_ = icmpAny;
  uint32_t tni_ = 0;
  uint32_t vni_ = 0;
};

std::ostream& operator<<(std::ostream& os, const IpFilterBase& filter);

}  // namespace Acl

/*
 * Holds the range checks and the text form of the criteria that IPv4 and IPv6 filters share.
 */
#include "acl/IpFilterBase.h"

#include <ostream>
#include <sstream>

#include "zel/Exception.h"

namespace Acl {

namespace {

// Serves both ICMP type and code, so the open value reads "any" in either place.
void writeIcmp(std::ostream& os, uint16_t value) {
  if (value == IpFilterBase::icmpAny) {
    os << "any";
  } else {
    os << value;
  }
}

}  // namespace

void IpFilterBase::tniIs(uint32_t tni) {
  // The check comes before the assignment, so a refused value leaves the old tni in place; the
  // limit itself is accepted.
  if (tni > maxNetworkId) Zel::throwRangeException("IpFilterBase::tni > 16777215 not allowed");
  tni_ = tni;
}

void IpFilterBase::vniIs(uint32_t vni) {
  if (vni > maxNetworkId) Zel::throwRangeException("IpFilterBase::vni > 16777215 not allowed");
  vni_ = vni;
}

Zel::String8 IpFilterBase::stringValue() const {
  std::ostringstream os;
  // Converting protocol to unsigned makes it print as a number, where a byte-sized type would
  // print as a character. std::hex stays in force until changed, so std::dec must follow tcpFlags:
  // flags of 18 print as 0x12, and the ICMP and network numbers after them stay decimal.
  os << "protocol=" << unsigned{protocol_} << " ttl=" << ttl_ << " sport=" << sport_
     << " dport=" << dport_ << " tracked=" << std::boolalpha << tracked_ << " tcpFlags=0x"
     << std::hex << tcpFlags_ << std::dec << " established=" << established_ << " icmpType=";
  writeIcmp(os, icmpType_);
  os << " icmpCode=";
  writeIcmp(os, icmpCode_);
  os << " tni=" << tni_ << " vni=" << vni_;
  return os.str();
}

std::ostream& operator<<(std::ostream& os, const IpFilterBase& filter) {
  // The text is built in a stream of its own, so the hex and boolalpha settings do not leak into
  // the caller's stream.
  return os << filter.stringValue();
}

}  // namespace Acl

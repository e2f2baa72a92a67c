#pragma once
// The filter of an IPv6 rule: the shared criteria of IpFilterBase (protocol
// is the next header) plus
//   source, destination  address with prefix-length mask  default ::/0
// The default value leaves every criterion open.

#include <iosfwd>

#include "acl/IpFilterBase.h"
#include "mivo/Ip6AddrWithMask.h"

namespace Acl {

class Ip6Filter : public IpFilterBase {
 public:
  const Mivo::Ip6AddrWithMask& source() const { return source_; }
  const Mivo::Ip6AddrWithMask& destination() const { return destination_; }

  void sourceIs(const Mivo::Ip6AddrWithMask& source) { source_ = source; }
  void destinationIs(const Mivo::Ip6AddrWithMask& destination) { destination_ = destination; }

  // "source=... destination=... <shared criteria>".
  Zel::String8 stringValue() const;

  friend bool operator==(const Ip6Filter&, const Ip6Filter&) = default;

 private:
  Mivo::Ip6AddrWithMask source_;
  Mivo::Ip6AddrWithMask destination_;
};

std::ostream& operator<<(std::ostream& os, const Ip6Filter& filter);

}  // namespace Acl

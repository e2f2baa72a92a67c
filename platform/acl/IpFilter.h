#pragma once
// The filter of an IPv4 rule: the shared criteria of IpFilterBase plus
//   source, destination  address with full mask (any bit pattern)   default 0/0
//   fragments            the rule matches non-first fragments only  default false
// The default value leaves every criterion open.

#include <iosfwd>

#include "acl/IpFilterBase.h"
#include "mivo/IpAddrWithFullMask.h"

namespace Acl {

class IpFilter : public IpFilterBase {
 public:
  const Mivo::IpAddrWithFullMask& source() const { return source_; }
  const Mivo::IpAddrWithFullMask& destination() const { return destination_; }
  bool fragments() const { return fragments_; }

  void sourceIs(const Mivo::IpAddrWithFullMask& source) { source_ = source; }
  void destinationIs(const Mivo::IpAddrWithFullMask& destination) { destination_ = destination; }
  void fragmentsIs(bool fragments) { fragments_ = fragments; }

  // "source=... destination=... <shared criteria> fragments=false".
  Zel::String8 stringValue() const;

  friend bool operator==(const IpFilter&, const IpFilter&) = default;

 private:
  Mivo::IpAddrWithFullMask source_;
  Mivo::IpAddrWithFullMask destination_;
  bool fragments_ = false;
};

std::ostream& operator<<(std::ostream& os, const IpFilter& filter);

}  // namespace Acl

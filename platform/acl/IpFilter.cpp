/*
 * Prints an IPv4 filter: addresses first, then the shared criteria from the base class, then the
 * fragments flag, which only this family has.
 */
#include "acl/IpFilter.h"

#include <ostream>

namespace Acl {

Zel::String8 IpFilter::stringValue() const {
  return "source=" + source_.stringValue() + " destination=" + destination_.stringValue() + " " +
         IpFilterBase::stringValue() + " fragments=" + (fragments_ ? "true" : "false");
}

std::ostream& operator<<(std::ostream& os, const IpFilter& filter) {
  return os << filter.stringValue();
}

}  // namespace Acl

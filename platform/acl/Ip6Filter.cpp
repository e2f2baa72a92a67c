/*
 * Prints an IPv6 filter as its two addresses followed by the shared criteria.
 */
#include "acl/Ip6Filter.h"

#include <ostream>

namespace Acl {

Zel::String8 Ip6Filter::stringValue() const {
  // The base class is named explicitly below; an unqualified stringValue() would call this method
  // again without end.
  return "source=" + source_.stringValue() + " destination=" + destination_.stringValue() + " " +
         IpFilterBase::stringValue();
}

std::ostream& operator<<(std::ostream& os, const Ip6Filter& filter) {
  return os << filter.stringValue();
}

}  // namespace Acl

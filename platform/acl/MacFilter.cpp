/*
 * Checks the MPLS labels of a MAC filter and prints the filter.
 */
#include "acl/MacFilter.h"

#include <ostream>
#include <sstream>

#include "zel/Exception.h"

namespace Acl {

void MacFilter::mplsLabelIs(uint32_t label) {
  // The check comes before the store, so a refused label leaves the old one in place. The limit is
  // the largest 20-bit value.
  if (label > maxMplsLabel) Zel::throwRangeException("MacFilter::mplsLabel > 1048575 not allowed");
  mplsLabel_ = label;
}

void MacFilter::mplsInnerLabelIs(uint32_t label) {
  if (label > maxMplsLabel) {
    Zel::throwRangeException("MacFilter::mplsInnerLabel > 1048575 not allowed");
  }
  mplsInnerLabel_ = label;
}

Zel::String8 MacFilter::stringValue() const {
  std::ostringstream os;
  os << "source=" << sourceAddr_ << "/" << sourceMask_ << " destination=" << destinationAddr_ << "/"
     << destinationMask_ << " etherType=";
  if (etherType_ == etherTypeAny) {
    os << "any";
  } else {
    // The stream stays in hexadecimal until told otherwise; without the return to decimal, a label
    // of 16 below would print as 10.
    os << "0x" << std::hex << etherType_ << std::dec;
  }
  os << " mplsLabel=" << mplsLabel_ << " mplsInnerLabel=" << mplsInnerLabel_;
  return os.str();
}

std::ostream& operator<<(std::ostream& os, const MacFilter& filter) {
  return os << filter.stringValue();
}

}  // namespace Acl

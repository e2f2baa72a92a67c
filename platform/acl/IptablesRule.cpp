/*
 * Prints a rule as its key in parentheses followed by its rule text in quoted form.
 */
#include "acl/IptablesRule.h"

#include <ostream>

#include "zel/TextForm.h"

namespace Acl {

Zel::String8 IptablesRule::stringValue() const {
  return "key=(" + key_.stringValue() + ") text=" + Zel::quoteText(text_);
}

std::ostream& operator<<(std::ostream& os, const IptablesRule& rule) {
  return os << rule.stringValue();
}

}  // namespace Acl

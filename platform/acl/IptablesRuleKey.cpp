/*
 * Orders, hashes and prints the key of a plug-in rule.
 */
#include "acl/IptablesRuleKey.h"

#include <ostream>
#include <string>
#include <string_view>

#include "acl/HashMix.h"

namespace Acl {

std::strong_ordering operator<=>(const IptablesRuleKey& a, const IptablesRuleKey& b) {
  // The rule number decides only between equal plug-in names. It compares as a number, so rule 9
  // comes before rule 10 of the same plug-in.
  if (auto c = std::string_view(a.pluginName_) <=> std::string_view(b.pluginName_); c != 0) {
    return c;
  }
  return a.ruleNumber_ <=> b.ruleNumber_;
}

size_t IptablesRuleKey::hash() const { return hashMix(pluginName_.hash(), ruleNumber_); }

Zel::String8 IptablesRuleKey::stringValue() const {
  return "pluginName=" + pluginName_ + " ruleNumber=" + std::to_string(ruleNumber_);
}

std::ostream& operator<<(std::ostream& os, const IptablesRuleKey& key) {
  return os << key.stringValue();
}

}  // namespace Acl

#pragma once
// One plug-in rule of a plug-in chain: (plug-in name, rule number).
//
// A plain value: compares and orders field by field (plug-in name, then rule
// number), hashes field by field. Text form: "pluginName=p ruleNumber=10".

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>

#include "zel/String8.h"

namespace Acl {

class IptablesRuleKey {
 public:
  IptablesRuleKey() = default;
  IptablesRuleKey(const Zel::Name& pluginName, uint32_t ruleNumber)
      : pluginName_(pluginName), ruleNumber_(ruleNumber) {}

  const Zel::Name& pluginName() const { return pluginName_; }
  uint32_t ruleNumber() const { return ruleNumber_; }

  size_t hash() const;
  Zel::String8 stringValue() const;

  friend bool operator==(const IptablesRuleKey& a, const IptablesRuleKey& b) {
    return a.ruleNumber_ == b.ruleNumber_ && a.pluginName_ == b.pluginName_;
  }
  friend std::strong_ordering operator<=>(const IptablesRuleKey& a, const IptablesRuleKey& b);

 private:
  Zel::Name pluginName_;
  uint32_t ruleNumber_ = 0;
};

std::ostream& operator<<(std::ostream& os, const IptablesRuleKey& key);

}  // namespace Acl

template <>
struct std::hash<Acl::IptablesRuleKey> {
  size_t operator()(const Acl::IptablesRuleKey& key) const noexcept { return key.hash(); }
};

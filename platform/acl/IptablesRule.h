#pragma once
// One plug-in rule: its key and its rule text.
//
// The text is an iptables rule specification that follows the chain name in
// a restore line ("-A INPUT " + text) and carries its own line end; it is used
// verbatim. A plain value; the default value is the empty key with the empty
// text. Text form: "key=(pluginName=p ruleNumber=1) text='...'".

#include <iosfwd>

#include "acl/IptablesRuleKey.h"
#include "zel/String8.h"

namespace Acl {

class IptablesRule {
 public:
  IptablesRule() = default;
  IptablesRule(const IptablesRuleKey& key, const Zel::String8& text) : key_(key), text_(text) {}

  const IptablesRuleKey& key() const { return key_; }
  const Zel::String8& text() const { return text_; }

  Zel::String8 stringValue() const;

  friend bool operator==(const IptablesRule&, const IptablesRule&) = default;

 private:
  IptablesRuleKey key_;
  Zel::String8 text_;
};

std::ostream& operator<<(std::ostream& os, const IptablesRule& rule);

}  // namespace Acl

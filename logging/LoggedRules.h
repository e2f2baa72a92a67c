#pragma once
// The rules with the log option of ACLs' current rule sets, kept apart so
// that a frame can be tested against those alone.
//
// An ACL's logged rules are taken from its current rule set (`currCfg`) in
// ascending sequence order, and taken again when the ACL has another rule
// set or the rule set has changed since (its change count). At most
// kMaxAcls ACLs are kept; past it, all are taken again. A sequence entry
// without a rule stands for the default rule, which never logs.
//
// Single-threaded: used on the activity loop's thread only.

#include <unordered_map>
#include <vector>

#include "acl/AclConfig.h"
#include "acl/AclSubConfig.h"
#include "acl/Ip6RuleConfig.h"
#include "acl/IpRuleConfig.h"
#include "acl/MacRuleConfig.h"
#include "zel/Ptr.h"

namespace Vantor {

class LoggedRules {
 public:
  static constexpr size_t kMaxAcls = 4096;

  // The logged rules of the ACL, of the family its type gives.
  const std::vector<Acl::IpRuleConfig>& ipRules(const Acl::AclConfig& acl);
  const std::vector<Acl::Ip6RuleConfig>& ip6Rules(const Acl::AclConfig& acl);
  const std::vector<Acl::MacRuleConfig>& macRules(const Acl::AclConfig& acl);

 private:
  struct Entry {
    // Held, so that its address names no other rule set while kept.
    Zel::PtrConst<Acl::AclSubConfig> ruleSet;
    uint64_t changes = 0;
    std::vector<Acl::IpRuleConfig> ip;
    std::vector<Acl::Ip6RuleConfig> ip6;
    std::vector<Acl::MacRuleConfig> mac;
  };
  const Entry& entry(const Acl::AclConfig& acl);

  std::unordered_map<const Acl::AclSubConfig*, Entry> byRuleSet_;
};

}  // namespace Vantor

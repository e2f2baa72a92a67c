/*
 * Builds a test ACL in memory: emptyAcl creates it, and the ruleAt overloads, picked by the rule's
 * type, fill its current rule set one rule at a time. They write through currCfg, which emptyAcl
 * sets only when withRuleSet is true.
 */
#pragma once
// ACLs for the matcher's tests: one current rule set with rules at the
// given sequence numbers (identifier 1000 + sequence).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "acl/AclConfig.h"
#include "acl/AclSubConfig.h"

namespace VantorTest::Simulator {

inline Zel::Ptr<Acl::AclConfig> emptyAcl(Acl::AclType type, bool withRuleSet = true) {
  Zel::Ptr<Acl::AclConfig> acl = Zel::make<Acl::AclConfig>(Zel::Name("test-acl"), type);
  if (withRuleSet) acl->currCfgIs(acl->subConfigIs(Acl::UniqueId(1)));
  return acl;
}

inline void ruleAt(const Zel::Ptr<Acl::AclConfig>& acl, uint32_t seq,
                   const Acl::IpRuleConfig& rule) {
  // Both calls must use the same identifier: the first maps the sequence to it, the second stores
  // the rule under it. Sequence 10 gives 1010 in both.
  acl->currCfg()->ruleBySequenceIs(seq, Acl::UniqueId(1000 + seq));
  acl->currCfg()->ipRuleByIdIs(Acl::UniqueId(1000 + seq), rule);
}
inline void ruleAt(const Zel::Ptr<Acl::AclConfig>& acl, uint32_t seq,
                   const Acl::Ip6RuleConfig& rule) {
  acl->currCfg()->ruleBySequenceIs(seq, Acl::UniqueId(1000 + seq));
  acl->currCfg()->ip6RuleByIdIs(Acl::UniqueId(1000 + seq), rule);
}
inline void ruleAt(const Zel::Ptr<Acl::AclConfig>& acl, uint32_t seq,
                   const Acl::MacRuleConfig& rule) {
  acl->currCfg()->ruleBySequenceIs(seq, Acl::UniqueId(1000 + seq));
  acl->currCfg()->macRuleByIdIs(Acl::UniqueId(1000 + seq), rule);
}

}  // namespace VantorTest::Simulator

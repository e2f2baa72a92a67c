/*
 * Keeps, per rule set, copies of the rules that log, so that a lookup for an unchanged rule set
 * costs one map search. The three public methods share one entry lookup, which refills an entry
 * when it is new or its change count differs, and each returns its own family's list.
 */
#include "logging/LoggedRules.h"

namespace Vantor {

namespace {

template <class Rule, class Table>
void takeLogged(const Acl::AclSubConfig& ruleSet, const Table& table, std::vector<Rule>& out) {
  for (const auto& [sequence, id] : ruleSet.ruleBySequenceMap()) {
    const Rule* rule = table.lookup(id);
    if (rule && rule->log()) out.push_back(*rule);
  }
}

}  // namespace

const LoggedRules::Entry& LoggedRules::entry(const Acl::AclConfig& acl) {
  // An ACL without a current rule set shares this one entry, so callers get empty lists and need
  // no null test.
  static const Entry kNone;
  const Zel::PtrConst<Acl::AclSubConfig> ruleSet = acl.currCfg();
  if (!ruleSet) return kNone;
  auto found = byRuleSet_.find(ruleSet.ptr());
  if (found != byRuleSet_.end() && found->second.changes == ruleSet->changeCount()) {
    return found->second;
  }
  // Only a new rule set can trigger this; refreshing a known one adds no entry. With 4096 kept,
  // the next new one empties the map and is then its single entry.
  if (found == byRuleSet_.end() && byRuleSet_.size() >= kMaxAcls) byRuleSet_.clear();
  Entry& e = byRuleSet_[ruleSet.ptr()];
  e = Entry{ruleSet, ruleSet->changeCount(), {}, {}, {}};
  // Only the family of the ACL's type is ever asked for.
  if (acl.type() == Acl::ip()) {
    takeLogged(*ruleSet, ruleSet->ipRuleByIdMap(), e.ip);
  } else if (acl.type() == Acl::ipv6()) {
    takeLogged(*ruleSet, ruleSet->ip6RuleByIdMap(), e.ip6);
  } else {
    takeLogged(*ruleSet, ruleSet->macRuleByIdMap(), e.mac);
  }
  return e;
}

const std::vector<Acl::IpRuleConfig>& LoggedRules::ipRules(const Acl::AclConfig& acl) {
  return entry(acl).ip;
}

const std::vector<Acl::Ip6RuleConfig>& LoggedRules::ip6Rules(const Acl::AclConfig& acl) {
  return entry(acl).ip6;
}

const std::vector<Acl::MacRuleConfig>& LoggedRules::macRules(const Acl::AclConfig& acl) {
  return entry(acl).mac;
}

}  // namespace Vantor

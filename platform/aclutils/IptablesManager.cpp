/*
 * Supplies the parts of the manager interface that need no kernel: the family check, a one-by-one
 * batch, silent rule set notices and rule rendering. Subclasses must provide writeIptablesRules,
 * on which the default batch rests.
 */
#include "aclutils/IptablesManager.h"

#include "aclutils/RuleText.h"
#include "zel/Exception.h"

namespace AclUtils {

IptablesManager::IptablesManager(int aclType) : aclType_(aclType) {
  if (aclType != kIpv4 && aclType != kIpv6) {
    Zel::throwRangeException("iptables manager ACL type " + std::to_string(aclType) +
                             " is neither 0 (IPv4) nor 1 (IPv6)");
  }
}

IptablesManager::~IptablesManager() = default;

std::vector<IptablesManager::Outcome> IptablesManager::writeIptablesRulesBatch(
    const std::vector<std::string>& texts, const std::string& vrfName) {
  std::vector<Outcome> outcomes;
  outcomes.reserve(texts.size());
  for (const std::string& text : texts) {
    // A bool cannot express unknown, so a subclass that can tell the difference has to override
    // the batch. A refused text does not stop the later ones.
    outcomes.push_back(writeIptablesRules(text, vrfName) ? Outcome::applied : Outcome::refused);
  }
  return outcomes;
}

void IptablesManager::ruleSetApplied(const std::string&) {}

void IptablesManager::ruleSetRetryFailed(const std::string&, unsigned) {}

std::string IptablesManager::doGetRule(const Acl::RuleConfig& rule, const std::string& intfName,
                                       Acl::AclDirection direction, bool log, Acl::AclTarget target,
                                       const std::string& chain, const std::string& logOptions,
                                       std::string* error) const {
  RuleTextResult result = ruleText(rule, intfName, direction, log, target, chain, logOptions);
  // On success the caller's error string is cleared, so a reason left from an earlier rule cannot
  // be mistaken for this one's.
  if (error) *error = result.ok ? std::string() : std::move(result.error);
  return result.ok ? std::move(result.text) : std::string();
}

}  // namespace AclUtils

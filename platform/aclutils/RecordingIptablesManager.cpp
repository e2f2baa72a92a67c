/*
 * Single writes append to one log and take their result from a countdown, then a standing flag;
 * batches go through the base class and have their refusals relabelled, while words on the whole
 * rule set go to a separate log.
 */
#include "aclutils/RecordingIptablesManager.h"

#include <algorithm>

namespace AclUtils {

bool RecordingIptablesManager::writeIptablesRules(const std::string& text,
                                                  const std::string& vrfName) {
  writes_.push_back(Write{aclType(), vrfName, text});
  // The countdown is spent first, even while failAll_ is set: after a count of 2, two calls fail
  // and the third returns !failAll_.
  if (failNext_ > 0) {
    --failNext_;
    return false;
  }
  return !failAll_;
}

std::vector<IptablesManager::Outcome> RecordingIptablesManager::writeIptablesRulesBatch(
    const std::vector<std::string>& texts, const std::string& vrfName) {
  std::vector<Outcome> outcomes = IptablesManager::writeIptablesRulesBatch(texts, vrfName);
  // Other outcomes stay as they are; with the default failureOutcome_ this changes nothing.
  std::replace(outcomes.begin(), outcomes.end(), Outcome::refused, failureOutcome_);
  return outcomes;
}

void RecordingIptablesManager::ruleSetApplied(const std::string& vrfName) {
  ruleSetWords_.push_back(RuleSetWord{vrfName, true, 0});
}

void RecordingIptablesManager::ruleSetRetryFailed(const std::string& vrfName, unsigned tries) {
  ruleSetWords_.push_back(RuleSetWord{vrfName, false, tries});
}

std::vector<std::string> RecordingIptablesManager::texts() const {
  std::vector<std::string> out;
  out.reserve(writes_.size());
  for (const Write& w : writes_) {
    out.push_back(w.text);
  }
  return out;
}

}  // namespace AclUtils

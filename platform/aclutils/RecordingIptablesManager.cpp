#include "aclutils/RecordingIptablesManager.h"

namespace AclUtils {

bool RecordingIptablesManager::writeIptablesRules(const std::string& text,
                                                  const std::string& vrfName) {
  writes_.push_back(Write{aclType(), vrfName, text});
  if (failNext_ > 0) {
    --failNext_;
    return false;
  }
  return !failAll_;
}

std::vector<IptablesManager::Outcome> RecordingIptablesManager::writeIptablesRulesBatch(
    const std::vector<std::string>& texts, const std::string& vrfName) {
  std::vector<Outcome> outcomes;
  outcomes.reserve(texts.size());
  for (const std::string& text : texts) {
    outcomes.push_back(writeIptablesRules(text, vrfName) ? Outcome::applied : failureOutcome_);
  }
  return outcomes;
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

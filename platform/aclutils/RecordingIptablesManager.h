#pragma once
// An iptables manager for unit tests: records every text it is handed, in
// order (each text of a batch as it is, as if handed alone), and what its
// caller says of its whole rule set, and applies nothing. It can be told to
// report failure (a refused text, or one whose outcome is unknown) for
// every call or for the next few.

#include <cstddef>
#include <string>
#include <vector>

#include "aclutils/IptablesManager.h"

namespace AclUtils {

class RecordingIptablesManager : public IptablesManager {
 public:
  struct Write {
    int aclType;
    std::string vrfName;
    std::string text;
  };

  explicit RecordingIptablesManager(int aclType) : IptablesManager(aclType) {}

  // Records the call (failed calls too) and returns false while told to fail.
  bool writeIptablesRules(const std::string& text, const std::string& vrfName) override;
  // Each text as writeIptablesRules; a failed one has the failure outcome.
  std::vector<Outcome> writeIptablesRulesBatch(const std::vector<std::string>& texts,
                                               const std::string& vrfName) override;

  // Recorded in order.
  void ruleSetApplied(const std::string& vrfName) override;
  void ruleSetRetryFailed(const std::string& vrfName, unsigned tries) override;

  // What the caller said of its whole rule set: applied, or a retry failed
  // after `tries` tries.
  struct RuleSetWord {
    std::string vrfName;
    bool applied = false;
    unsigned tries = 0;
    bool operator==(const RuleSetWord&) const = default;
  };
  const std::vector<RuleSetWord>& ruleSetWords() const { return ruleSetWords_; }

  const std::vector<Write>& writes() const { return writes_; }
  // The texts alone, in call order.
  std::vector<std::string> texts() const;
  void clear() {
    writes_.clear();
    ruleSetWords_.clear();
  }

  // Every later call fails (true) or succeeds (false, unless failNextIs).
  void failAllIs(bool failAll) { failAll_ = failAll; }
  // The next `count` calls fail.
  void failNextIs(size_t count) { failNext_ = count; }
  // What a failed text of a batch reports (refused unless told otherwise).
  void failureOutcomeIs(Outcome outcome) { failureOutcome_ = outcome; }

 private:
  std::vector<Write> writes_;
  std::vector<RuleSetWord> ruleSetWords_;
  bool failAll_ = false;
  size_t failNext_ = 0;
  Outcome failureOutcome_ = Outcome::refused;
};

}  // namespace AclUtils

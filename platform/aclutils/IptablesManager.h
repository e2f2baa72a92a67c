#pragma once
// The seam through which the packet-filter programmers reach the kernel.
//
// One manager serves one address family (its ACL type: 0 IPv4, 1 IPv6) and
// applies whole iptables-restore texts to that family's tables in a VRF's
// network namespace, on top of the rules already in place: tables and chains
// a text does not name keep what they hold, and texts take effect in the
// order of the calls.
//
// Several texts of one reaction may be handed over together
// (writeIptablesRulesBatch): they take effect in order as if written one
// after the other, and each gets its own outcome, so that the caller knows
// which of its texts are in force. Every restore text ends with the filter
// table's section, so a text that is refused has left the filter table as
// it was.

#include <string>
#include <vector>

#include "acl/AclDirection.h"
#include "acl/AclTarget.h"
#include "acl/RuleConfig.h"
#include "zel/Ptr.h"

namespace AclUtils {

class IptablesManager : public Zel::PtrInterface {
 public:
  static constexpr int kIpv4 = 0;
  static constexpr int kIpv6 = 1;

  // Raises RangeException for an ACL type other than kIpv4 and kIpv6.
  explicit IptablesManager(int aclType);
  ~IptablesManager() override;
  IptablesManager(const IptablesManager&) = delete;
  IptablesManager& operator=(const IptablesManager&) = delete;

  // What became of one text.
  enum class Outcome {
    applied,  // in force
    refused,  // not applied: refused by the kernel or the tool, or nothing ran
    unknown,  // may or may not have taken effect (the tool was killed, or
              // failed without telling where)
  };

  int aclType() const { return aclType_; }

  // Applies `text` to the tables of the VRF's namespace; true when it applied.
  virtual bool writeIptablesRules(const std::string& text, const std::string& vrfName) = 0;

  // Applies the texts in order; one outcome per text. This default hands each
  // text to writeIptablesRules (false counts as refused).
  virtual std::vector<Outcome> writeIptablesRulesBatch(const std::vector<std::string>& texts,
                                                       const std::string& vrfName);

  // The caller's word on its whole rule set in the VRF, which single texts
  // cannot give: a whole rebuild the kernel took (every text of it applied)
  // is ruleSetApplied; a retry of the rule set that failed again is
  // ruleSetRetryFailed, with the tries so far (the first failure counted).
  // Both tell nothing by default.
  virtual void ruleSetApplied(const std::string& vrfName);
  virtual void ruleSetRetryFailed(const std::string& vrfName, unsigned tries);

  // The restore text of one ACL rule for `chain` (see aclutils/RuleText.h):
  // one line without its line end when `logOptions` is empty, otherwise the
  // logging variant ending with the line end of `logOptions`. A rule that
  // cannot be rendered gives "" and, when `error` is given, the reason.
  std::string doGetRule(const Acl::RuleConfig& rule, const std::string& intfName,
                        Acl::AclDirection direction, bool log, Acl::AclTarget target,
                        const std::string& chain, const std::string& logOptions,
                        std::string* error = nullptr) const;

 private:
  int aclType_;
};

}  // namespace AclUtils

// Rule compilation: the one place where an ACL's rules become restore-text
// lines, and where control-plane rules get their counter records.

#include "acl/AclSubConfig.h"
#include "iptables/Iptables.h"
#include "iptables/IptablesText.h"
#include "model/Trace.h"

namespace {
constexpr const char* kTraceSource = "Iptables";
// Room per rule line in the reserve of a compiled text.
constexpr size_t kBytesPerRule = 112;
}  // namespace

namespace Vantor {

Zel::String8 Iptables::doCompileRules(const Zel::Ptr<Acl::AclConfig>& aclCfg,
                                      const Zel::String8& intfName, Acl::AclDirection direction,
                                      Acl::AclTarget target, const Zel::String8& chain,
                                      const Zel::String8& logOptions) {
  ACL_TRACE_SIG(
      8,
      "Zel::String8 Vantor::Iptables::doCompileRules(const Zel::Ptr<Acl::AclConfig>&, const "
      "Zel::String8&, Acl::AclDirection, Acl::AclTarget, const Zel::String8&, const Zel::String8&)",
      ": Interface " << intfName << " chain " << chain);
  // The assertion text is the one this check has always stopped the process with.
  if (!aclCfg->currCfg()) {
    Zel::assertFailed("aclCfg->currCfg() != __null", __FILE__, __LINE__, __PRETTY_FUNCTION__);
  }
  const Acl::AclSubConfig& cfg = *aclCfg->currCfg();
  const bool ipv4 = aclType_ == Acl::ip();
  std::string text;
  text.reserve(cfg.ruleBySequenceSize() * kBytesPerRule);
  Zel::Ptr<IpAclCpChainStatus> chainStatus;
  const L3::VrfName vrf = vrfName();
  std::string error;
  for (const auto& [sequence, id] : cfg.ruleBySequenceMap()) {
    ACL_TRACE(3, "Processing rule " << id);
    bool logSwitch = loggingOn();
    Acl::RuleConfig rule;
    if (ipv4) {
      const Acl::IpRuleConfig* ipRule = cfg.ipRuleByIdMap().lookup(id);
      // A sequence entry without its rule would render as a rule that
      // matches every packet: it is left out instead.
      if (!ipRule) {
        ACL_TRACE(0,
                  "Rule " << id << " of ACL " << aclCfg->name() << " has no IPv4 rule; left out");
        continue;
      }
      // Non-initial fragments only: such rules are not installed.
      if (ipRule->filter().fragments()) continue;
      rule = *ipRule;
    } else {
      const Acl::Ip6RuleConfig* ip6Rule = cfg.ip6RuleByIdMap().lookup(id);
      if (!ip6Rule) {
        ACL_TRACE(0,
                  "Rule " << id << " of ACL " << aclCfg->name() << " has no IPv6 rule; left out");
        continue;
      }
      rule = *ip6Rule;
    }
    if (rule.log()) {
      // The assertion's text is the system's own, blanks and all.
      // clang-format off
      if (ipv4) ZEL_ASSERT(( target != Acl::dp() ) || ( direction == Acl::out() ));
      // clang-format on
      hasLogRuleIs(true);
    }
    // IPv4 egress data-plane rules log their denied packets only.
    if (ipv4 && target == Acl::dp() && logSwitch && rule.action() != Acl::deny()) logSwitch = false;
    const bool logVariant = rule.log() && !logOptions.empty() && logSwitch;
    std::string ordinary = iptablesManager_->doGetRule(
        rule, intfName, direction, logVariant ? false : logSwitch, target, chain, "", &error);
    // A rule the manager cannot render is left out whole: a line that does
    // not load would make the kernel refuse the whole text, and a rule
    // recorded without its kernel rule would shift every later counter.
    if (ordinary.empty()) {
      ACL_TRACE(0, "Rule " << id << " of ACL " << aclCfg->name() << " is left out: " << error);
      continue;
    }
    if (logVariant) {
      const std::string logged = iptablesManager_->doGetRule(rule, intfName, direction, true,
                                                             target, chain, logOptions, &error);
      if (logged.empty()) {
        ACL_TRACE(0, "Logging of rule " << id << " of ACL " << aclCfg->name()
                                        << " is left out: " << error);
      }
      text += logged;
    }
    appendText(text, ordinary, "\n");
    if (target != Acl::cp()) continue;
    ACL_TRACE_SIG(8, "doCompileRules", " Creating chain status for " << chain);
    if (!chainStatus) chainStatus = ipAclCpStatus_->chainStatusIs(chain, aclCfg->name());
    IpAclCpData data(id);
    data.pktsIs(vrf, 0);
    chainStatus->dataIs(sequence, data);
  }
  return Zel::String8(std::move(text));
}

}  // namespace Vantor

#include "iptables/Iptables.h"

#include <utility>

#include "aclutils/IptablesManagerFactory.h"
#include "iptables/ChainNames.h"
#include "iptables/IptablesText.h"
#include "iptables/LogHandles.h"
#include "iptables/RestoreTexts.h"
#include "model/AgentServices.h"
#include "model/Trace.h"
#include "zel/ChangeBatch.h"
#include "zel/Time.h"

namespace {
constexpr const char* kTraceSource = "Iptables";
}

namespace Vantor {

Iptables::Iptables(const Zel::Ptr<Acl::AclTypeConfig>& config,
                   const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
                   const Zel::Ptr<Ip::VrfStatusLocal>& vrfStatusLocal,
                   const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus,
                   const Zel::Ptr<Ip::Status>& ipStatus,
                   const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
                   const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus, bool loggingOn,
                   Acl::AclType aclType, const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
                   AgentServices* agent)
    : config_(config),
      intfConfig_(intfConfig),
      vrfStatusLocal_(vrfStatusLocal),
      ipAclCpStatus_(ipAclCpStatus),
      ipStatus_(ipStatus),
      cpConfig_(cpConfig),
      cpStatus_(cpStatus),
      aclType_(aclType),
      apftRules_(apftRules),
      agent_(agent),
      retry_([this] { handleRetry(); }) {
  ZEL_ASSERT(agent_);
  loggingOnIs(loggingOn);
  hasLogRuleIs(true);
  // The VRF's first rule set is written here, before the programmer is in
  // its collection.
  handleInitialized();
}

Iptables::~Iptables() {
  cpAclPluginChainDelAll();
  iptablesManagerDel();
}

L3::VrfName Iptables::vrfName() const {
  return ipAclCpStatus_ ? ipAclCpStatus_->vrfName() : L3::VrfName();
}

Zel::Ptr<AclUtils::IptablesManager> Iptables::iptablesManagerIs(Acl::AclType type) {
  const int managerType = static_cast<int>(type);
  if (iptablesManager_ && iptablesManager_->aclType() == managerType) return iptablesManager_;
  Zel::Ptr<AclUtils::IptablesManager> manager = AclUtils::newIptablesManager(managerType);
  if (!manager) Zel::throwRangeException("null ValidPtr");
  iptablesManager_ = manager;
  return manager;
}

Zel::Ptr<AclUtils::IptablesManager> Iptables::iptablesManagerDel() {
  Zel::Ptr<AclUtils::IptablesManager> old = std::move(iptablesManager_);
  iptablesManager_ = nullptr;
  return old;
}

bool Iptables::perVrfMode() const {
  // The mode word is read afresh at every decision; no configuration reads
  // as per-VRF mode.
  const Zel::Ptr<Acl::Config>& root = agent_->config();
  return !root || root->cpAclMode() != Acl::CpAclMode::global;
}

bool Iptables::slave() const { return agent_->standby(); }

Acl::IptablesAclKey Iptables::cpChainKey(const Zel::Name& aclName) const {
  return Acl::IptablesAclKey(aclType_, Acl::in(), vrfName(), aclName);
}

Zel::Ptr<Acl::ServiceAclVrfConfig> Iptables::serviceVrfConfig() const {
  return cpConfig_ ? cpConfig_->serviceAcl(vrfName()) : nullptr;
}

Zel::Ptr<Acl::AclConfig> Iptables::aclConfig(const Zel::Name& aclName) const {
  return config_ ? config_->acl(aclName) : nullptr;
}

void Iptables::handleInitialized() {
  ACL_TRACE_SIG(8, "Iptables::handleInitialized( )");
  ZEL_ASSERT(aclType() == Acl::ip() || aclType() == Acl::ipv6());
  iptablesManagerIs(aclType_);
  const bool perVrf = perVrfMode();
  programmedPerVrf_ = perVrf;
  inputInitRuleDelAll();
  const auto rules = initRules(restoreFamily(aclType_),
                               perVrf ? ControlPlaneMode::perVrf : ControlPlaneMode::global);
  for (size_t i = 0; i < rules.size(); ++i) {
    inputInitRuleIs(static_cast<uint32_t>(10 * (i + 1)), Zel::String8(rules[i]));
  }
  ipAclCpStatus_->baseLocIs(static_cast<uint32_t>(inputInitRuleSize()));
  rebuildPending_ = true;
  // The first rule set follows the start-up text at once, batch or not.
  const bool wasNow = std::exchange(rebuildNow_, true);
  {
    // Denied packets pass while the start-up text's FORWARD ACCEPT stands:
    // the first rule set follows it in the same hand-over. The outcomes are
    // taken while the programmer is not yet initialized.
    WriteBatch batch(*this);
    doInitialClear();
    if (perVrf) {
      doApplyAcl();
    } else {
      initializeServiceAcls();
      doApplyGlobalAcl();
    }
  }
  rebuildNow_ = wasNow;
  initializedIs(true);
}

bool Iptables::rebuildWaits() {
  if (rebuildNow_ || !Zel::changeBatchOpen()) return false;
  if (!rebuildDue()) deferredRebuild_ = Zel::atChangeBatchEnd([this] { runDeferredRebuild(); });
  return true;
}

void Iptables::runDeferredRebuild() {
  // The mode as the batch left it decides which rebuild runs.
  const bool wasNow = std::exchange(rebuildNow_, true);
  if (perVrfMode()) {
    doApplyAcl();
  } else {
    doApplyGlobalAcl();
  }
  rebuildNow_ = wasNow;
}

void Iptables::handleLogConfigChanged() {
  ACL_TRACE_SIG(8, "handleLogConfigChanged");
  const bool on = aclIpAccessLogHandle().okToLog();
  if (on == loggingOn()) return;
  // The switch is kept even when no rule logs yet: a logged rule added later
  // is compiled with the switch as it stands, not as it stood at start-up.
  loggingOnIs(on);
  if (!hasLogRule()) {
    ACL_TRACE_SIG(8, "handleLogConfigChanged", " no rule logs, no rebuild");
    return;
  }
  ACL_TRACE(0, "Acl LoggingOn is " << (on ? 1 : 0));
  if (perVrfMode()) {
    doApplyAcl();
  } else {
    doApplyGlobalAcl();
  }
}

void Iptables::doApplyRules(Zel::String8 rules) {
  ACL_TRACE_SIG(8, "doApplyRules");
  pending_.push_back(std::move(rules));
  if (batchDepth_ == 0) writePending();
}

void Iptables::writePending() {
  // The flag speaks for this hand-over only, whatever it holds.
  const bool rebuild = std::exchange(rebuildPending_, false);
  if (pending_.empty()) return;
  const std::vector<std::string> texts = std::move(pending_);
  pending_.clear();
  const std::vector<AclUtils::IptablesManager::Outcome> outcomes =
      iptablesManager_->writeIptablesRulesBatch(texts, vrfName().stringValue());
  bool allApplied = true;
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto outcome =
        i < outcomes.size() ? outcomes[i] : AclUtils::IptablesManager::Outcome::unknown;
    noteOutcome(texts[i], outcome);
    if (outcome != AclUtils::IptablesManager::Outcome::applied) allApplied = false;
  }
  installed_.declarationsSettled();
  if (!allApplied) {
    const bool due = retry_.armed();
    // Told once a retry, however many hand-overs it takes.
    if (std::exchange(retryRound_, false)) {
      iptablesManager_->ruleSetRetryFailed(vrfName().stringValue(), retry_.retries() + 1);
    }
    retry_.failed();
    if (!due) {
      ACL_TRACE(0, "VRF " << vrfName() << ": the rule set is written again in "
                          << retry_.dueAt() - Zel::now() << " s");
    }
  } else if (rebuild) {
    if (retry_.retries() != 0) {
      ACL_TRACE(0, "VRF " << vrfName() << ": the rule set applied after " << retry_.retries()
                          << (retry_.retries() == 1 ? " retry" : " retries"));
    }
    retry_.succeeded();
    // Only a whole rule set in force mends an earlier failure: a single text
    // that applies (or one that changes nothing) does not.
    iptablesManager_->ruleSetApplied(vrfName().stringValue());
  }
}

void Iptables::handleRetry() {
  ACL_TRACE_SIG(8, "handleRetry", " retry " << retry_.retries());
  retryRound_ = true;
  if (perVrfMode()) {
    doApplyAcl();
  } else {
    doApplyGlobalAcl();
  }
  retryRound_ = false;
}

void Iptables::noteOutcome(const std::string& text, AclUtils::IptablesManager::Outcome outcome) {
  using Outcome = AclUtils::IptablesManager::Outcome;
  if (outcome == Outcome::applied) {
    installed_.applied(text);
    return;
  }
  leftoversPossible_ = true;
  // A start-up text that did not apply may have left chains of an earlier
  // owner of the tables, whose names nobody here knows; any other text of the
  // start-up that did not apply leaves what only a start-up writes (the
  // bodies of the default control-plane ACL chains) unwritten.
  const bool startUp = !initialized() || std::string_view(text).starts_with(FLUSH_ALL_TABLES);
  if (outcome == Outcome::unknown || startUp) {
    if (!kernelStateUnknown_) {
      ACL_TRACE(0, "VRF " << vrfName() << ": the kernel's tables are not known after a failed "
                          << (startUp ? "text of the start-up" : "text")
                          << "; the next rebuild starts afresh");
    }
    kernelStateUnknown_ = true;
    return;
  }
  ACL_TRACE(0, "VRF " << vrfName() << ": a restore text was refused; what it left is removed by "
                      << "the next rebuild");
}

bool Iptables::defaultChainMissing() const {
  for (const auto& [key, chain] : cpAclChainMap()) {
    if (isDefaultCpAcl(key.aclName()) && !installed_.present(chain)) return true;
  }
  return false;
}

bool Iptables::restartedAfterFault() {
  if (restartedForMode()) return true;
  // A default ACL's chains are made only at start-up: one that is missing
  // comes back only with a start-up.
  if (!initialized() || !(kernelStateUnknown_ || defaultChainMissing())) return false;
  ACL_TRACE(0, "VRF " << vrfName() << ": starting the tables afresh");
  startAfresh();
  return true;
}

bool Iptables::restartedForMode() {
  if (!initialized() || programmedPerVrf_ == perVrfMode()) return false;
  ACL_TRACE(0, "VRF " << vrfName() << ": control-plane ACL mode now "
                      << (perVrfMode() ? "per-VRF" : "global") << ", starting the tables afresh");
  const L3::VrfName vrf = vrfName();
  // The counts gathered under the old mode's positions reach the rule
  // statuses before the start-up text resets them.
  agent_->pollCounters(aclType_, vrf);
  // What the status says of the previous mode's rule set no longer holds.
  if (!slave() && cpStatus_) {
    if (programmedPerVrf_) {
      for (const auto& [aclName, status] : cpStatus_->cpAclStatusMap()) status->vrfDel(vrf);
    } else {
      cpStatus_->globalCpAclDel(vrf);
    }
  }
  startAfresh();
  return true;
}

void Iptables::handleCpAclModeChanged() {
  ACL_TRACE_SIG(8, "void Vantor::Iptables::handleCpAclModeChanged()");
  restartedForMode();
}

void Iptables::startAfresh() {
  kernelStateUnknown_ = false;
  cpAclChainDelAll();
  dpAclChainDelAll();
  installed_ = InstalledChains();
  // The start-up text deletes every plug-in chain and rule placed so far;
  // the first rule set places the table's rules again.
  cpAclPluginChainDelAll();
  // Every chain is named anew: no record of a previous chain stays.
  ipAclCpStatus_->chainStatusDelAll();
  initializedIs(false);
  handleInitialized();
}

void Iptables::doInitialClear() {
  ACL_TRACE_SIG(8, "doInitialClear");
  doApplyRules(initialClearText(
      restoreFamily(aclType_), perVrfMode() ? ControlPlaneMode::perVrf : ControlPlaneMode::global));
}

Zel::String8 Iptables::generateAclChainName(const Acl::IptablesAclKey& key, bool concise) const {
  if (concise) return nextConciseAclChainName(key.aclName());
  return nextFullAclChainName(Acl::stringValue(key.aclType()), Acl::stringValue(key.direction()),
                              key.vrfName().stringValue(), key.aclName());
}

bool Iptables::isDefaultCpAcl(const Zel::Name& aclName) const {
  return isDefaultCpAclName(aclName);
}

}  // namespace Vantor

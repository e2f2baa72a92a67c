#include "iptables/Iptables.h"

#include "agent/Agent.h"
#include "aclutils/IptablesManagerFactory.h"
#include "iptables/ChainNames.h"
#include "iptables/IptablesText.h"
#include "iptables/LogHandles.h"
#include "iptables/RestoreTexts.h"
#include "model/Trace.h"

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
                   Acl::AclType aclType,
                   const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules, Agent* agent)
    : config_(config),
      intfConfig_(intfConfig),
      vrfStatusLocal_(vrfStatusLocal),
      ipAclCpStatus_(ipAclCpStatus),
      ipStatus_(ipStatus),
      cpConfig_(cpConfig),
      cpStatus_(cpStatus),
      aclType_(aclType),
      apftRules_(apftRules),
      agent_(agent) {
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

bool Iptables::slave() const { return agent_->slave(); }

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
  ACL_TRACE(8, "Iptables::handleInitialized( )");
  ZEL_ASSERT(aclType() == Acl::ip() || aclType() == Acl::ipv6());
  iptablesManagerIs(aclType_);
  const bool perVrf = perVrfMode();
  const auto rules = initRules(restoreFamily(aclType_),
                               perVrf ? ControlPlaneMode::perVrf : ControlPlaneMode::global);
  for (size_t i = 0; i < rules.size(); ++i) {
    inputInitRuleIs(static_cast<uint32_t>(10 * (i + 1)), Zel::String8(rules[i]));
  }
  ipAclCpStatus_->baseLocIs(static_cast<uint32_t>(inputInitRuleSize()));
  doInitialClear();
  if (perVrfMode()) {
    doApplyAcl();
  } else {
    initializeServiceAcls();
    doApplyGlobalAcl();
  }
  initializedIs(true);
}

void Iptables::handleLogConfigChanged() {
  ACL_TRACE(8, "handleLogConfigChanged");
  const bool on = aclIpAccessLogHandle().okToLog();
  if (on == loggingOn()) return;
  // The switch is kept even when no rule logs yet: a logged rule added later
  // is compiled with the switch as it stands, not as it stood at start-up.
  loggingOnIs(on);
  if (!hasLogRule()) {
    ACL_TRACE(8, "handleLogConfigChanged" << " no rule logs, no rebuild");
    return;
  }
  ACL_TRACE(0, "Acl LoggingOn is " << (on ? 1 : 0));
  if (perVrfMode()) {
    doApplyAcl();
  } else {
    doApplyGlobalAcl();
  }
}

void Iptables::doApplyRules(const Zel::String8& rules) {
  ACL_TRACE(8, "doApplyRules");
  // The outcome is not examined: the next rebuild writes the whole rule set
  // again.
  iptablesManager_->writeIptablesRules(rules, vrfName().stringValue());
}

void Iptables::doInitialClear() {
  ACL_TRACE(8, "doInitialClear");
  doApplyRules(initialClearText(restoreFamily(aclType_), perVrfMode() ? ControlPlaneMode::perVrf
                                                                      : ControlPlaneMode::global));
}

Zel::String8 Iptables::generateAclChainName(const Acl::IptablesAclKey& key, bool concise) const {
  if (concise) return nextConciseAclChainName(key.aclName());
  return nextFullAclChainName(Acl::stringValue(key.aclType()), Acl::stringValue(key.direction()),
                              key.vrfName().stringValue(), key.aclName());
}

bool Iptables::isDefaultCpAcl(const Zel::Name& aclName) const { return isDefaultCpAclName(aclName); }

}  // namespace Vantor

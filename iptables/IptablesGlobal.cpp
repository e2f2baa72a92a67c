// Global mode: one control-plane ACL per VRF compiled into INPUT, and one
// SERVICE dispatch chain that sends each configured service to its chain.
// The service chains are declared once at start-up; a service configured
// later is declared by its first text, since the restore tool refuses a text
// that flushes or fills a chain it does not know. Whether the kernel holds a
// service chain is learnt from the texts' outcomes (InstalledChains), as in
// per-VRF mode: a chain whose declaring text failed is declared again by
// the next text rather than flushed.

#include "iptables/ChainNames.h"
#include "iptables/Iptables.h"
#include "iptables/IptablesText.h"
#include "iptables/RestoreTexts.h"
#include "model/AgentServices.h"
#include "model/Trace.h"
#include "zel/TextForm.h"

namespace {
constexpr const char* kTraceSource = "Iptables";
constexpr const char* kDefaultControlPlaneAcl = "default-control-plane-acl";
constexpr uint8_t kTcp = 6;
constexpr uint8_t kUdp = 17;
constexpr uint8_t kTcpAndUdp = 0;

using Vantor::appendText;

void appendGlobalDispatch(std::string& text, const char* protocol,
                          const Acl::ServiceAclConfig& service, const Zel::String8& target) {
  appendText(text, "-I SERVICE -p ", protocol, " --dport ", std::to_string(service.port()), " -j ",
             target, "\n");
  if (service.sport() != 0) {
    appendText(text, "-I SERVICE -p ", protocol, " --sport ", std::to_string(service.sport()),
               " -j ", target, "\n");
  }
}
}  // namespace

namespace Vantor {

void Iptables::initializeServiceAcls() {
  ACL_TRACE_SIG(8, "void Vantor::Iptables::initializeServiceAcls()");
  std::string text = "*filter\n";
  text += SERVICE_CHAIN_BLOCK;
  const Zel::Ptr<Acl::Config>& root = agent_->config();
  // Services whose names differ only in letter case share their chains: each
  // chain is declared once.
  if (root) {
    for (const auto& [service, flag] : root->serviceMap()) {
      const Zel::String8 chain = globalServiceChainName(service);
      if (!installed_.declare(chain)) continue;
      appendText(text, ":", chain, " -\n:", globalServicePermitLogChainName(service),
                 " -\n:", globalServiceDenyLogChainName(service), " -\n");
    }
  }
  text += "COMMIT\n";
  doApplyRules(Zel::String8(std::move(text)));
}

void Iptables::doApplyGlobalAcl() {
  if (rebuildWaits()) return;
  // A VRF whose tables are in the other mode, or no longer known, is started
  // afresh.
  if (restartedAfterFault()) return;
  rebuildPending_ = true;
  // The service texts and the rule set reach the kernel together, and their
  // outcomes decide together whether a retry is due.
  WriteBatch batch(*this);
  doApplyGlobalServiceAclAll();
  doApplyGlobalCpAcl();
}

void Iptables::doApplyGlobalServiceAclAll() {
  ACL_TRACE_SIG(8, "void Vantor::Iptables::doApplyGlobalServiceAclAll()");
  if (restartedForMode()) return;
  const Zel::Ptr<Acl::Config>& root = agent_->config();
  if (!root) return;
  WriteBatch batch(*this);
  for (const auto& [service, flag] : root->serviceMap()) doApplyGlobalServiceAcl(service);
}

void Iptables::doApplyGlobalServiceAcl(const Zel::Name& service) {
  ACL_TRACE_SIG(8, "void Vantor::Iptables::doApplyGlobalServiceAcl(const Zel::Name&)",
                " service " << service);
  if (rebuildDue()) return;
  if (restartedForMode()) return;
  const Zel::String8 chain = globalServiceChainName(service);
  const Zel::String8 permitLog = globalServicePermitLogChainName(service);
  const Zel::String8 denyLog = globalServiceDenyLogChainName(service);
  std::string text = "*filter\n";
  if (installed_.declare(chain)) {
    appendText(text, ":", chain, " -\n:", permitLog, " -\n:", denyLog, " -\n");
  } else {
    appendText(text, "-F ", chain, "\n-F ", permitLog, "\n-F ", denyLog, "\n");
  }
  text += SERVICE_CHAIN_BLOCK;
  text += globalServiceChainRules();
  const Zel::String8 compiled = doCompileGlobalServiceAcl(service);
  text += compiled;
  text += "COMMIT\n";
  applyServiceText(std::move(text), service, !compiled.empty());
}

Zel::String8 Iptables::globalServiceChainRules() {
  const Zel::Ptr<Acl::ServiceAclVrfConfig> vrfConfig = serviceVrfConfig();
  if (!vrfConfig || vrfConfig->serviceSize() == 0) {
    ACL_TRACE(8, "No service acl is configured for vrf " << vrfName());
    return Zel::String8();
  }
  std::string text;
  std::string declarations;
  for (const auto& [name, service] : vrfConfig->serviceMap()) {
    const Zel::Ptr<Acl::AclConfig> acl = aclConfig(service->aclName());
    if (!acl || !acl->currCfg()) {
      ACL_TRACE(8, "Acl " << service->aclName() << " does not exist");
      continue;
    }
    const Zel::String8 target = globalServiceChainName(name);
    // A jump to a chain the kernel does not hold would fail the whole text.
    if (installed_.declare(target)) {
      appendText(declarations, ":", target, " -\n:", globalServicePermitLogChainName(name),
                 " -\n:", globalServiceDenyLogChainName(name), " -\n");
    }
    const uint8_t protocol = service->protocol();
    if (protocol == kTcp || protocol == kTcpAndUdp)
      appendGlobalDispatch(text, "tcp", *service, target);
    if (protocol == kUdp || protocol == kTcpAndUdp)
      appendGlobalDispatch(text, "udp", *service, target);
  }
  return Zel::String8(declarations + text);
}

Zel::String8 Iptables::doCompileGlobalServiceAcl(const Zel::Name& service) {
  ACL_TRACE_SIG(8, "Zel::String8 Vantor::Iptables::doCompileGlobalServiceAcl(const Zel::Name&)",
                " service " << service);
  const Zel::Ptr<Acl::ServiceAclVrfConfig> vrfConfig = serviceVrfConfig();
  if (!vrfConfig) return Zel::String8();
  const Zel::Ptr<Acl::ServiceAclConfig> config = vrfConfig->service(service);
  if (!config) return Zel::String8();
  const Zel::Name& aclName = config->aclName();
  ACL_TRACE(8, "Compiling service ACL " << aclName << " in vrf " << vrfName());
  const Zel::Ptr<Acl::AclConfig> acl = aclName.empty() ? nullptr : aclConfig(aclName);
  // An ACL without a current configuration has no rules to compile yet.
  if (!acl || !acl->currCfg()) return Zel::String8();
  const Zel::String8 chain = globalServiceChainName(config->name());
  std::string text = doCompileRules(acl, "", Acl::in(), Acl::service(), chain, "");
  appendText(text, "-A ", chain,
             config->defaultAction() == Acl::deny() ? " -j DROP\n" : " -j ACCEPT\n");
  text += logChainRules(globalServicePermitLogChainName(service),
                        globalServiceDenyLogChainName(service), aclName);
  return Zel::String8(std::move(text));
}

void Iptables::doApplyGlobalCpAcl() {
  const Zel::Ptr<Acl::AclConfig> acl = cpAcl();
  ACL_TRACE_SIG(8, "void Vantor::Iptables::doApplyGlobalCpAcl()",
                " cpAcl = " << Zel::valueToStrepOfRawPtr(acl.ptr()));
  // The rebuild waiting for the batch's end writes it.
  if (rebuildDue()) return;
  if (restartedForMode()) return;
  const L3::VrfName vrf = vrfName();
  // The counts gathered under the current rule positions reach the rule
  // statuses before the rules move.
  agent_->pollCounters(aclType_, vrf);
  if (acl) {
    // An ACL without a current rule set has nothing to compile yet.
    ACL_TRACE(0, "applying control-plane acl " << acl->name() << " version "
                                               << Zel::valueToStrepOfRawPtr(acl->currCfg().ptr()));
  } else {
    // The rule set still goes in, without ACL rules: INPUT keeps its
    // start-up rules and its DROP policy rather than a stale ACL.
    ACL_TRACE(0, "no control-plane acl in force in vrf " << vrf << ": neither its own nor "
                                                         << kDefaultControlPlaneAcl << " exists");
  }
  hasLogRuleIs(false);
  // Earlier generations whose removal was refused go with this rule set,
  // which no longer jumps to them; those removed free their names.
  installed_.releaseRemoved();
  const std::string stale = installed_.retiredRemovalText();
  const Zel::String8 clearDp = clearDpAclChainRules();
  const Zel::Name aclName = acl ? acl->name() : Zel::Name();
  const RestoreFamily family = restoreFamily(aclType_);
  std::string text;
  text.reserve(4096);
  text += ruleSetPrologue(family);
  text += family == RestoreFamily::ipv4 ? IPV4_LOG_CHAINS : IPV6_LOG_CHAINS;
  text += logChainRules("LOG_PERMIT", "LOG_DENY", aclName);
  text += globalServiceLogEntryRules(aclName);
  appendGlobalPluginInputRules(text);
  // The ACL's first rule follows the plug-in and start-up rules.
  doUpdateBaseLoc();
  appendPluginForwardOutputLines(text);
  for (const auto& [position, rule] : inputInitRuleMap()) appendText(text, rule, "\n");
  text += doCompileGlobalCpAcl();
  text += doCompileDpAcl();
  text += rulesEpilogue(family, ControlPlaneMode::global);
  doApplyRules(Zel::String8(std::move(text)));
  if (!clearDp.empty()) doApplyRules(clearDp);
  if (!stale.empty()) doApplyRules(Zel::String8(stale));
  if (slave()) {
    ACL_TRACE(0, "slave, do nothing");
    return;
  }
  if (!acl || !cpStatus_) return;
  ACL_TRACE(0, "Setting status object, acl = " << acl->name() << ", vrf " << vrf);
  cpStatus_->globalCpAclIs(vrf, acl->name());
}

Zel::String8 Iptables::doCompileGlobalCpAcl() {
  ipAclCpStatus_->chainStatusDelAll();
  const Zel::Ptr<Acl::AclConfig> acl = cpAcl();
  // Without a current rule set there is nothing to compile.
  if (!acl || !acl->currCfg()) return Zel::String8();
  return doCompileRules(acl, "", Acl::in(), Acl::cp(), "INPUT", "");
}

Zel::Ptr<Acl::AclConfig> Iptables::cpAcl() const {
  ACL_TRACE_SIG(8, "cpAcl");
  if (cpConfig_) {
    const Zel::Name configured = cpConfig_->globalCpAcl(vrfName());
    if (!configured.empty()) {
      if (Zel::Ptr<Acl::AclConfig> acl = aclConfig(configured)) return acl;
    }
  }
  return aclConfig(Zel::Name(kDefaultControlPlaneAcl));
}

}  // namespace Vantor

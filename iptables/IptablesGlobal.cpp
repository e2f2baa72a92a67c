// Global mode: one control-plane ACL per VRF compiled into INPUT, and one
// SERVICE dispatch chain. Only the start-up declarations and the choice of
// the ACL in force are programmed here so far; the global rule-set texts are
// written by doApplyGlobalServiceAcl and doApplyGlobalCpAcl, which for now
// only trace (the VRF keeps the fixed blocks of its start-up text).

#include <unordered_set>

#include "iptables/ChainNames.h"
#include "iptables/Iptables.h"
#include "iptables/IptablesText.h"
#include "iptables/RestoreTexts.h"
#include "model/AgentServices.h"
#include "model/Trace.h"

namespace {
constexpr const char* kTraceSource = "Iptables";
constexpr const char* kDefaultControlPlaneAcl = "default-control-plane-acl";
}  // namespace

namespace Vantor {

void Iptables::initializeServiceAcls() {
  ACL_TRACE_SIG(8, "void Vantor::Iptables::initializeServiceAcls()");
  std::string text = "*filter\n";
  text += SERVICE_CHAIN_BLOCK;
  const Zel::Ptr<Acl::Config>& root = agent_->config();
  // Services whose names differ only in letter case share their chains: each
  // chain is declared once.
  std::unordered_set<std::string> declared;
  if (root) {
    for (const auto& [service, flag] : root->serviceMap()) {
      const Zel::String8 chain = globalServiceChainName(service);
      if (!declared.insert(chain).second) continue;
      appendText(text, ":", chain, " -\n:", globalServicePermitLogChainName(service),
                 " -\n:", globalServiceDenyLogChainName(service), " -\n");
    }
  }
  text += "COMMIT\n";
  doApplyRules(Zel::String8(std::move(text)));
}

void Iptables::doApplyGlobalAcl() {
  ACL_TRACE_SIG(8, "void Vantor::Iptables::doApplyGlobalAcl()");
  doApplyGlobalServiceAclAll();
  doApplyGlobalCpAcl();
}

void Iptables::doApplyGlobalServiceAclAll() {
  ACL_TRACE_SIG(8, "void Vantor::Iptables::doApplyGlobalServiceAclAll()");
  const Zel::Ptr<Acl::Config>& root = agent_->config();
  if (!root) return;
  for (const auto& [service, flag] : root->serviceMap()) doApplyGlobalServiceAcl(service);
}

void Iptables::doApplyGlobalServiceAcl(const Zel::Name& service) {
  ACL_TRACE_SIG(8, "void Vantor::Iptables::doApplyGlobalServiceAcl(const Zel::Name&)",
                " service " << service);
  ACL_TRACE(1, "global-mode service ACLs are not programmed yet");
}

void Iptables::doApplyGlobalCpAcl() {
  ACL_TRACE_SIG(8, "void Vantor::Iptables::doApplyGlobalCpAcl()");
  ACL_TRACE(1, "global-mode control-plane rule set is not programmed yet; ACL in force "
                   << (cpAcl() ? cpAcl()->name() : Zel::Name("none")));
}

Zel::String8 Iptables::doCompileGlobalCpAcl() { return Zel::String8(); }

Zel::String8 Iptables::doCompileGlobalServiceAcl(const Zel::Name&) { return Zel::String8(); }

Zel::String8 Iptables::globalServiceChainRules() { return Zel::String8(); }

Zel::Ptr<Acl::AclConfig> Iptables::cpAcl() const {
  if (cpConfig_) {
    const Zel::Name configured = cpConfig_->globalCpAcl(vrfName());
    if (!configured.empty()) {
      if (Zel::Ptr<Acl::AclConfig> acl = aclConfig(configured)) return acl;
    }
  }
  return aclConfig(Zel::Name(kDefaultControlPlaneAcl));
}

}  // namespace Vantor

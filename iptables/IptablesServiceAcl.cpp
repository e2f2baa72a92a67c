// Service ACL chains of per-VRF mode: under every control-plane ACL chain C a
// dispatch chain ("SERVICE_" + C) sends each configured service to its chain
// (upper-case service name + "_" + C), which holds the service ACL's rules
// and the service's default action.

#include "iptables/ChainNames.h"
#include "iptables/Iptables.h"
#include "iptables/IptablesText.h"
#include "iptables/RestoreTexts.h"
#include "model/AgentServices.h"
#include "model/Trace.h"

namespace {
// Builds the restore texts that create, refill and dispatch to the service chains under each
// control-plane chain, and records which services are applied. A rebuild first calls
// doAddServiceAclChains, which claims names in installed_ and creates the chains.
// doApplyServiceAcl then writes one text per service, covering every control-plane chain, with
// appendServiceBlock joining the dispatch rules and the compiled ACL. The claims in installed_ are
// the shared state: they decide whether a chain is declared, flushed or left alone. An empty
// compile result travels back as "not applied" and removes the service from the status object.
constexpr const char* kTraceSource = "Iptables";
constexpr uint8_t kTcp = 6;
constexpr uint8_t kUdp = 17;
constexpr uint8_t kTcpAndUdp = 0;

using Vantor::appendText;

// Each line goes in with -I at the head of the dispatch chain, so the jumps stand above its
// closing ACCEPT whatever the order of calls, and a line written later is matched earlier. A
// service with port 22 and sport 0 gets one line; with sport 20 it gets a second one, matching the
// source port, above the first.
void appendDispatch(std::string& text, const Zel::String8& dispatch, const char* protocol,
                    const Acl::ServiceAclConfig& service, const Zel::String8& target) {
  appendText(text, "-I ", dispatch, " -p ", protocol, " --dport ", std::to_string(service.port()),
             " -j ", target, "\n");
  if (service.sport() != 0) {
    appendText(text, "-I ", dispatch, " -p ", protocol, " --sport ",
               std::to_string(service.sport()), " -j ", target, "\n");
  }
}

// Declares the three chains in the restore format's ":name -" form, which has to come before a
// line that fills or jumps to them.
void appendDeclarations(std::string& text, const Vantor::InstalledChains::ServiceChains& chains) {
  Vantor::appendText(text, ":", chains.chain, " -\n:", chains.permitLog, " -\n:", chains.denyLog,
                     " -\n");
}

}  // namespace

namespace Vantor {

// Runs while createChainFamily builds a new family, so the chains are made with -N. Claiming the
// names here is what lets a later appendServiceBlock find them as existing and flush them instead
// of declaring them. Returns empty text if the control-plane chain has no family.
Zel::String8 Iptables::doAddServiceAclChains(const Zel::Name& aclName,
                                             const Zel::String8& chainName) {
  ACL_TRACE_SIG(
      8,
      "Zel::String8 Vantor::Iptables::doAddServiceAclChains(const Zel::Name&, const Zel::String8&)",
      " aclName " << aclName << " chain " << chainName);
  InstalledChains::Family* family = installed_.family(chainName);
  if (!family) {
    ACL_TRACE_SIG(0, "doAddServiceAclChains", " chain " << chainName << " was not made here");
    return Zel::String8();
  }
  std::string text;
  // The ACCEPT is the dispatch chain's last rule: it takes packets that match no service jump, and
  // those that return from a service chain without a verdict.
  appendText(text, "-N ", family->dispatch(), "\n-A ", family->dispatch(), " -j ACCEPT\n");
  text += serviceLogEntryRules(family->dispatchLog(), aclName, family->dispatch());
  const Zel::Ptr<Acl::Config>& root = agent_->config();
  if (!root) return Zel::String8(std::move(text));
  for (const auto& [service, flag] : root->serviceMap()) {
    const InstalledChains::ServiceChains* chains = nullptr;
    // Only a claim created just now may be written with -N: the command fails on a chain that
    // exists, and one failing line would cost the family its whole text.
    if (installed_.serviceIs(*family, service, &chains) != InstalledChains::Claim::created) {
      ACL_TRACE(0, "Service " << sanitisedIptablesText(service) << " gets no chains under "
                              << chainName << ": its chain names are in use");
      continue;
    }
    appendText(text, "-N ", chains->chain, "\n-N ", chains->permitLog, "\n-N ", chains->denyLog,
               "\n");
  }
  return Zel::String8(std::move(text));
}

// Returns one set of jumps per service configured in the VRF, not just for the service being
// applied, because the caller has flushed the whole dispatch chain. A service whose ACL is missing
// or has no current configuration gets no jump, so its packets run on to the closing ACCEPT.
Zel::String8 Iptables::serviceChainRules(const Zel::String8& chainName) {
  ACL_TRACE_SIG(8, "Zel::String8 Vantor::Iptables::serviceChainRules(const Zel::String8&)",
                " chain " << chainName);
  const Zel::Ptr<Acl::ServiceAclVrfConfig> vrfConfig = serviceVrfConfig();
  if (!vrfConfig || vrfConfig->serviceSize() == 0) {
    ACL_TRACE(8, "No service acl is configured for vrf " << vrfName());
    return Zel::String8();
  }
  InstalledChains::Family* family = installed_.family(chainName);
  const Zel::String8 dispatch = family ? family->dispatch() : serviceDispatchChainName(chainName);
  std::string text;
  for (const auto& [name, service] : vrfConfig->serviceMap()) {
    const Zel::Ptr<Acl::AclConfig> acl = aclConfig(service->aclName());
    if (!acl || !acl->currCfg()) {
      ACL_TRACE(8, "Acl " << service->aclName() << " does not exist");
      continue;
    }
    Zel::String8 target;
    if (family) {
      const InstalledChains::ServiceChains* chains = nullptr;
      // appendServiceBlock has already claimed the service it applies, so that one comes back as
      // existing here and is not declared twice. Created can only be another service, whose chain
      // stays empty until its own block fills it.
      switch (installed_.serviceIs(*family, name, &chains)) {
        case InstalledChains::Claim::refused:
          ACL_TRACE(0, "Service " << sanitisedIptablesText(name) << " is not dispatched under "
                                  << chainName << ": its chain names are in use");
          continue;
        case InstalledChains::Claim::created:
          // A service configured after the chain was made: its chains are
          // declared before the jump names them.
          appendDeclarations(text, *chains);
          break;
        case InstalledChains::Claim::existing:
          break;
      }
      target = chains->chain;
    } else {
      target = serviceChainName(name, chainName);
    }
    // Protocol 0 stands for both: such a service gets tcp and udp lines, four in all if it also
    // has a source port, while 17 gives udp lines only.
    const uint8_t protocol = service->protocol();
    if (protocol == kTcp || protocol == kTcpAndUdp)
      appendDispatch(text, dispatch, "tcp", *service, target);
    if (protocol == kUdp || protocol == kTcpAndUdp)
      appendDispatch(text, dispatch, "udp", *service, target);
  }
  return Zel::String8(std::move(text));
}

// Empty text means there is nothing to apply: no service configuration in this VRF, no ACL name,
// or an ACL without a current rule set. The caller turns that into the service's status.
Zel::String8 Iptables::doCompileServiceAcl(const Zel::Name& service,
                                           const Zel::String8& chainName) {
  ACL_TRACE_SIG(
      8,
      "Zel::String8 Vantor::Iptables::doCompileServiceAcl(const Zel::Name&, const Zel::String8&)",
      " service " << service);
  const Zel::Ptr<Acl::ServiceAclVrfConfig> vrfConfig = serviceVrfConfig();
  if (!vrfConfig) return Zel::String8();
  const Zel::Ptr<Acl::ServiceAclConfig> config = vrfConfig->service(service);
  if (!config) return Zel::String8();
  const Zel::Name& aclName = config->aclName();
  const InstalledChains::Family* family = installed_.family(chainName);
  const InstalledChains::ServiceChains* owned = family ? family->service(service) : nullptr;
  // The names recorded in the family come first, since those are the chains that were declared.
  // appendServiceBlock stops before this call when the claim was refused, so rules are not written
  // under derived names that another chain holds.
  const InstalledChains::ServiceChains chains =
      owned ? *owned
            : InstalledChains::ServiceChains{serviceChainName(service, chainName),
                                             servicePermitLogChainName(service, chainName),
                                             serviceDenyLogChainName(service, chainName)};
  ACL_TRACE(8, "Compiling service ACL " << aclName << " in vrf " << vrfName());
  const Zel::Ptr<Acl::AclConfig> acl = aclName.empty() ? nullptr : aclConfig(aclName);
  // An ACL without a current configuration has no rules to compile yet.
  if (!acl || !acl->currCfg()) return Zel::String8();
  std::string text = doCompileRules(acl, "", Acl::in(), Acl::service(), chains.chain, "");
  // Appended after the compiled rules, so it decides only packets that none of them settled. Any
  // default action other than deny becomes ACCEPT.
  appendText(text, "-A ", chains.chain,
             config->defaultAction() == Acl::deny() ? " -j DROP\n" : " -j ACCEPT\n");
  text += logChainRules(chains.permitLog, chains.denyLog, aclName);
  return Zel::String8(std::move(text));
}

// Adds one control-plane chain's share of the service text and returns whether ACL rules were
// compiled for it. The service's chains are declared or flushed first, then the dispatch chain is
// rebuilt, then the rules are filled in; the jumps thus never name a chain that is still
// undeclared.
bool Iptables::appendServiceBlock(const Zel::Name& service, const Zel::String8& chain,
                                  std::string& text) {
  InstalledChains::Family* family = installed_.family(chain);
  bool usable = true;
  if (family) {
    const InstalledChains::ServiceChains* chains = nullptr;
    switch (installed_.serviceIs(*family, service, &chains)) {
      case InstalledChains::Claim::refused:
        ACL_TRACE(0, "Service " << sanitisedIptablesText(service) << " is not applied under "
                                << chain << ": its chain names are in use");
        usable = false;
        break;
      case InstalledChains::Claim::created:
        appendDeclarations(text, *chains);
        break;
      case InstalledChains::Claim::existing:
        appendText(text, "-F ", chains->chain, "\n-F ", chains->permitLog, "\n-F ", chains->denyLog,
                   "\n");
        break;
    }
  } else {
    appendText(text, "-F ", serviceChainName(service, chain), "\n-F ",
               servicePermitLogChainName(service, chain), "\n-F ",
               serviceDenyLogChainName(service, chain), "\n");
  }
  const Zel::String8 dispatch = family ? family->dispatch() : serviceDispatchChainName(chain);
  // Done even for a refused service: the dispatch chain serves all services, and rebuilding it
  // also drops the jump of one that is no longer configured.
  appendText(text, "-F ", dispatch, "\n-A ", dispatch, " -j ACCEPT\n");
  text += serviceChainRules(chain);
  if (!usable) return false;
  const Zel::String8 compiled = doCompileServiceAcl(service, chain);
  text += compiled;
  return !compiled.empty();
}

void Iptables::doApplyServiceAcl(const Zel::Name& service) {
  ACL_TRACE_SIG(8, "void Vantor::Iptables::doApplyServiceAcl(const Zel::Name&)",
                " service " << service);
  // The rebuild waiting for the batch's end writes every service.
  if (rebuildDue()) return;
  if (restartedForMode()) return;
  // Without control-plane chains there is nowhere to put the rules, and the recorded status stays
  // as it is.
  if (cpAclChainSize() == 0) return;
  std::string text = "*filter\n";
  bool applied = false;
  for (const auto& [key, chain] : cpAclChainMap()) {
    // One chain with compiled rules is enough: if two chains are walked and the service is refused
    // under the first, it still counts as applied.
    if (appendServiceBlock(service, chain, text)) applied = true;
  }
  text += "COMMIT\n";
  applyServiceText(std::move(text), service, applied);
}

// Shared with global mode. A slave writes the rules like any other agent but leaves the status
// object untouched.
void Iptables::applyServiceText(std::string text, const Zel::Name& service, bool applied) {
  doApplyRules(Zel::String8(std::move(text)));
  if (slave()) {
    ACL_TRACE(0, "slave, do nothing");
    return;
  }
  ACL_TRACE(0, "update status object for service " << service);
  recordServiceStatus(service, applied);
}

// Removes the service if nothing was compiled, and otherwise records the ACL it is configured with
// now. If applied is set but the configuration or its ACL can't be found, an earlier entry stays.
void Iptables::recordServiceStatus(const Zel::Name& service, bool applied) {
  if (!cpStatus_) return;
  const L3::VrfName vrf = vrfName();
  const Zel::Ptr<Acl::ServiceAclVrfStatus> status = cpStatus_->serviceAclIs(vrf);
  if (!applied) {
    status->serviceDel(service);
  } else {
    const Zel::Ptr<Acl::ServiceAclVrfConfig> vrfConfig = serviceVrfConfig();
    const Zel::Ptr<Acl::ServiceAclConfig> config =
        vrfConfig ? vrfConfig->service(service) : nullptr;
    if (config && !config->aclName().empty() && aclConfig(config->aclName())) {
      status->serviceIs(config->name(), config->aclName());
    }
  }
  // A VRF entry left without services is removed, including one that the lookup above was the
  // first to ask for.
  if (status->serviceSize() == 0) cpStatus_->serviceAclDel(vrf);
}

void Iptables::doApplyServiceAclAll() {
  ACL_TRACE_SIG(8, "void Vantor::Iptables::doApplyServiceAclAll()");
  if (restartedForMode()) return;
  const Zel::Ptr<Acl::Config>& root = agent_->config();
  if (!root) return;
  WriteBatch batch(*this);
  // Walks the services known to the root configuration rather than those set in this VRF, so a
  // service without an ACL here still has its chains flushed and its status removed.
  for (const auto& [service, flag] : root->serviceMap()) doApplyServiceAcl(service);
}

}  // namespace Vantor

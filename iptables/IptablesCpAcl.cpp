// The control-plane rule set of per-VRF mode: the fixed blocks, the plug-in
// FORWARD and OUTPUT rules, every control-plane ACL chain with its INPUT
// jump, the management-port MARK rules and the egress data-plane chains, in
// one text.

#include <vector>

#include "agentbase/Cell.h"
#include "interface/AllIntfStatusDir.h"
#include "interface/EthIntfStatusDir.h"
#include "iptables/ChainNames.h"
#include "iptables/Iptables.h"
#include "iptables/IptablesText.h"
#include "iptables/RestoreTexts.h"
#include "mivo/MgmtIntfId.h"
#include "model/AgentServices.h"
#include "model/Trace.h"

namespace {
constexpr const char* kTraceSource = "Iptables";
// The mark of a management port without a control-plane ACL of its own
// (that of "default-mgmt-port-cp-acl").
constexpr uint32_t kDefaultMgmtPortMark = 258;
constexpr const char* kDefaultMgmtPortCpAcl = "default-mgmt-port-cp-acl";
// Room per rule line in the reserve of the rule-set text.
constexpr size_t kBytesPerRule = 112;
}  // namespace

namespace Vantor {

void Iptables::doApplyCpAcl() {
  const L3::VrfName vrf = vrfName();
  ACL_TRACE_SIG(8, "doApplyCpAcl", ", vrfName = " << vrf);
  // The counts gathered under the current rule positions reach the rule
  // statuses before the rules move.
  agent_->pollCounters(aclType_, vrf);
  hasLogRuleIs(false);
  // The pieces are built first, in the order of the text, so that the text
  // is put together once at its full size rather than regrown as it fills.
  std::string plugin;
  appendPluginForwardOutputLines(plugin);
  const Zel::String8 cp = doCompileCpAcl();
  // Every chain now begins with one rule per plug-in met so far, also those
  // whose rules were in the table before this programmer saw a change.
  doUpdateBaseLoc();
  const Zel::String8 dp = doCompileDpAcl();
  const std::string_view prologue = ruleSetPrologue(restoreFamily(aclType_));
  const std::string_view epilogue =
      rulesEpilogue(restoreFamily(aclType_), ControlPlaneMode::perVrf);
  std::string text;
  text.reserve(prologue.size() + plugin.size() + cp.size() + dp.size() + epilogue.size());
  appendText(text, prologue, plugin, cp, dp, epilogue);
  doApplyRules(Zel::String8(std::move(text)));
  if (slave()) {
    ACL_TRACE(0, "slave, do nothing");
    return;
  }
  ACL_TRACE(0, "Setting status object vrf " << vrf);
  recordCpAclVrfs();
}

void Iptables::appendPluginForwardOutputLines(std::string& text) const {
  if (!apftRules_) return;
  for (const auto& [type, chain] : apftRules_->chainMap()) {
    if (type == Acl::IptablesChainType::INPUT || !chain) continue;
    const Zel::String8 name = getChainNameByType(static_cast<uint32_t>(type));
    // A plug-in rule text carries its own line end; one that could change
    // what the text does is left out.
    for (const auto& [key, rule] : chain->iptablesRuleMap()) {
      if (!isSafePluginRuleText(rule.text())) {
        ACL_TRACE(0, "plug-in rule " << key << " refused: not one rule line");
        continue;
      }
      appendText(text, "-A ", name, " ", rule.text());
      if (text.back() != '\n') text += '\n';
    }
  }
}

void Iptables::recordCpAclVrfs() {
  if (!cpStatus_) return;
  const L3::VrfName vrf = vrfName();
  for (const auto& [aclName, status] : cpStatus_->cpAclStatusMap()) {
    if (cpAclChainHas(cpChainKey(aclName))) {
      status->vrfIs(vrf, true);
    } else {
      status->vrfDel(vrf);
    }
  }
}

Zel::String8 Iptables::doCompileCpAcl() {
  ACL_TRACE_SIG(8, "Zel::String8 Vantor::Iptables::doCompileCpAcl()");
  std::string text;
  // The counter records of the chains rebuilt below are made again by the
  // compiler; those of the default ACLs' chains, which stay, are kept.
  std::vector<Zel::Name> stale;
  for (const auto& [chain, status] : ipAclCpStatus_->chainStatusMap()) {
    if (!isDefaultCpAcl(status->aclName())) stale.push_back(chain);
  }
  for (const Zel::Name& chain : stale) ipAclCpStatus_->chainStatusDel(chain);
  if (cpStatus_) {
    for (const auto& [aclName, status] : cpStatus_->cpAclStatusMap()) {
      const uint32_t mark = status->mark();
      if (!(initialized() && isDefaultCpAcl(aclName))) {
        ACL_TRACE(8, "Adding CP-ACL " << aclName << " to VRF " << vrfName() << " mark " << mark);
        text += doAddCpAclChain(aclName, mark);
      }
      if (cpAclChainHas(cpChainKey(aclName))) text += doAddRuleToInputChain(aclName, mark);
    }
  }
  appendManagementMarkRules(text);
  return Zel::String8(std::move(text));
}

void Iptables::appendManagementMarkRules(std::string& text) {
  const Zel::Ptr<Acl::CpAclStatus> defaultMgmt =
      cpStatus_ ? cpStatus_->cpAclStatus(Zel::Name(kDefaultMgmtPortCpAcl)) : nullptr;
  auto markOf = [&](const Mivo::IntfId& intf, uint32_t fallback) {
    return cpStatus_ && cpStatus_->intfToMarkHas(intf) ? cpStatus_->intfToMark(intf).mark()
                                                       : fallback;
  };
  if (Cell::cellType() == "supervisor") {
    ACL_TRACE(8, "program rule for ma0 interface");
    const Mivo::IntfId own(managementPhyInterfaceName());
    const uint32_t mark = markOf(own, kDefaultMgmtPortMark);
    ACL_TRACE(8, " Adding rule to set mark " << mark << " for Management0");
    text += Zel::format("-I INPUT -i ma0 -j MARK --set-mark %d\n", markRuleValue(mark));
  }
  const Zel::Ptr<Interface::EthIntfStatusDir>& eth = agent_->ethIntfStatusDir();
  const Zel::Ptr<Interface::AllIntfStatusDir>& all = agent_->allIntfStatusDir();
  if (!eth) return;
  for (const auto& [intf, ethStatus] : eth->intfStatusMap()) {
    if (!Mivo::MgmtIntfId::isMgmtIntfId(intf) || intf.stringValue() == MANAGEMENT0_NAME) continue;
    const Zel::Ptr<Interface::IntfStatus> status = all ? all->intfStatus(intf) : nullptr;
    if (!status || status->deviceName().empty()) continue;
    const Zel::String8& device = status->deviceName();
    // The device name comes from outside: one that is not a plain kernel
    // name would change what the text does.
    if (!isSafeDeviceName(device)) {
      ACL_TRACE(0, "Management interface " << intf << " has the kernel device name "
                                           << sanitisedIptablesText(device)
                                           << ", which is not a safe name: no MARK rule");
      continue;
    }
    uint32_t mark = kDefaultMgmtPortMark;
    if (cpStatus_ && cpStatus_->intfToMarkHas(intf)) {
      mark = cpStatus_->intfToMark(intf).mark();
      if (defaultMgmt) defaultMgmt->intfDel(intf);
    } else if (defaultMgmt) {
      defaultMgmt->intfIs(intf, true);
    }
    ACL_TRACE_AS(8, "doCompileCpAcl",
                 " Adding rule to set mark " << mark << " for Management interface " << intf
                                             << " Kernel interface " << device);
    text +=
        Zel::format("-I INPUT -i %s -j MARK --set-mark %d\n", device.c_str(), markRuleValue(mark));
  }
}

Zel::String8 Iptables::doAddCpAclChain(const Zel::Name& aclName, uint32_t mark) {
  (void)mark;  // the mark selects the jump, not the chain's body
  ACL_TRACE_SIG(8, "Zel::String8 Vantor::Iptables::doAddCpAclChain(const Zel::Name&, uint32_t)",
                ", aclName = " << aclName);
  const Zel::Ptr<Acl::AclConfig> aclCfg = aclConfig(aclName);
  const Zel::String8 chain = cpAclChain(cpChainKey(aclName));
  if (chain.empty()) return Zel::String8();
  std::string text;
  // A chain is made only for an ACL with a current configuration; one that
  // lost it since keeps an empty body rather than stopping the process.
  if (aclCfg && aclCfg->currCfg()) {
    text = doCompileRules(aclCfg, "", Acl::in(), Acl::cp(), chain, "");
  } else {
    ACL_TRACE(0, "CP ACL " << aclName << " has no current configuration: chain " << chain
                           << " has no rules");
  }
  text.reserve(text.size() + inputInitRuleSize() * kBytesPerRule + kBytesPerRule);
  for (const auto& [position, fragment] : inputInitRuleMap()) {
    appendText(text, "-I ", chain, fragment, "\n");
  }
  appendText(text, "-A ", chain,
             aclType_ == Acl::ip() ? IPV4_UDP_REJECT_RULE : IPV6_UDP_REJECT_RULE);
  if (apftRules_) text += doAddCpAclPluginRules(chain);
  return Zel::String8(std::move(text));
}

Zel::String8 Iptables::doAddRuleToInputChain(const Zel::Name& aclName, uint32_t mark) {
  const Zel::String8 chain = cpAclChain(cpChainKey(aclName));
  // "-I INPUT -j " without a target would make the kernel refuse the text.
  if (chain.empty()) {
    ACL_TRACE(0, "CP ACL " << aclName << " has no chain in VRF " << vrfName() << ": no INPUT jump");
    return Zel::String8();
  }
  if (agent_->physicalHardware()) {
    return Zel::format("-I INPUT -m mark --mark %d/0xffff0000 -j %s\n", markRuleValue(mark),
                       chain.c_str());
  }
  std::string text;
  appendText(text, "-I INPUT -j ", chain, "\n");
  return Zel::String8(std::move(text));
}

}  // namespace Vantor

// Egress data-plane ACL chains: for each interface of the VRF with an egress
// ACL, a FORWARD jump on the output device into the ACL's chain, which holds
// the ACL's rules and fixed closing rules. One chain per ACL serves every
// interface of the VRF bound to it.

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "iptables/ChainNames.h"
#include "iptables/IntfDeviceName.h"
#include "iptables/Iptables.h"
#include "iptables/IptablesText.h"
#include "iptables/RestoreTexts.h"
#include "model/AgentServices.h"
#include "model/Trace.h"

namespace {
constexpr const char* kTraceSource = "Iptables";
constexpr uint8_t kIcmpv6 = 58;
constexpr int kNamingAttempts = 4;
}  // namespace

namespace Vantor {

Zel::String8 Iptables::doCompileDpAcl() {
  ACL_TRACE_SIG(8, "doCompileDpAcl");
  const Zel::Ptr<Acl::AclIntf> bindings = intfConfig_ ? intfConfig_->intf(Acl::out()) : nullptr;
  if (!bindings) return Zel::String8();
  std::string text;
  const L3::VrfName vrf = vrfName();
  auto visit = [&](const Mivo::IntfId& intf, const Zel::Name& aclName) {
    const Ip::IpIntfStatus* ipIntf = ipStatus_ ? ipStatus_->ipIntfStatus(intf).ptr() : nullptr;
    const L3::VrfName intfVrf = ipIntf ? ipIntf->vrfOrDefault() : Ip::Status::defaultVrf();
    ACL_TRACE(8, intfVrf << " " << vrf);
    if (intfVrf == vrf) appendDpBinding(intf, aclName, text);
  };
  const auto& table = bindings->intfMap();
  // "default" holds every interface the other VRFs do not: it walks the
  // whole table. Another VRF visits only the interfaces the agent lists in
  // it, in the table's own order, so that its text is the one the whole
  // walk would give and its cost does not grow with the other VRFs.
  const std::unordered_set<Mivo::IntfId>* own =
      vrf == Ip::Status::defaultVrf() ? nullptr : agent_->vrfIntfs(vrf);
  if (!own) {
    for (const auto& [intf, aclName] : table) visit(intf, aclName);
    return Zel::String8(std::move(text));
  }
  std::vector<std::pair<size_t, const Mivo::IntfId*>> bound;
  bound.reserve(own->size());
  for (const Mivo::IntfId& intf : *own) {
    if (std::optional<size_t> place = table.place(intf)) bound.emplace_back(*place, &intf);
  }
  std::sort(bound.begin(), bound.end());
  for (const auto& [place, intf] : bound) visit(*intf, *table.lookup(*intf));
  return Zel::String8(std::move(text));
}

// A binding of this programmer's VRF.
void Iptables::appendDpBinding(const Mivo::IntfId& intf, const Zel::Name& aclName,
                               std::string& text) {
  const Zel::Ptr<Acl::AclConfig> acl = aclConfig(aclName);
  if (!acl || !acl->currCfg()) return;
  const Zel::String8 device = intfDeviceName(agent_->allIntfStatusDir().ptr(), intf);
  // The device name comes from outside and stands as a word of the jump:
  // an empty one would make the kernel refuse the whole text, an unsafe one
  // could change what it does.
  if (!isSafeDeviceName(device)) {
    ACL_TRACE(0, "Interface " << intf << " has "
                              << (device.empty() ? Zel::String8("no kernel device name")
                                                 : "the unsafe kernel device name " +
                                                       sanitisedIptablesText(device))
                              << ": egress ACL " << aclName << " not applied there");
    return;
  }
  const Acl::IptablesAclKey key(aclType_, Acl::out(), vrfName(), aclName);
  Zel::String8 chain = dpAclChain(key);
  if (chain.empty()) {
    for (int attempt = 0; attempt < kNamingAttempts && chain.empty(); ++attempt) {
      Zel::String8 candidate = generateAclChainName(key, false);
      if (installed_.claim(candidate)) chain = std::move(candidate);
    }
    if (chain.empty()) {
      ACL_TRACE(0, "No free chain name for DP ACL " << aclName << "; not applied");
      return;
    }
    dpAclChainIs(key, chain);
    ACL_TRACE(1, "Creating chain " << chain << " for DP ACL " << aclName);
    appendText(text, "-N ", chain, "\n");
    // The chain is shared by every interface of the VRF bound to the ACL and
    // the FORWARD jump already selects the output device: its rules name no
    // device, or those of every interface but the first would never match.
    text += doCompileRules(acl, "", Acl::out(), Acl::dp(), chain,
                           dataPlaneLogOptions(restoreFamily(aclType_), aclName));
    appendDpClosingRules("", chain, text);
  }
  ACL_TRACE(1, "Calling chain " << chain << " for intf " << intf);
  appendText(text, "-A FORWARD -o ", device, " -j ", chain, "\n");
}

void Iptables::appendDpClosingRules(const Zel::String8& device, const Zel::String8& chain,
                                    std::string& text) const {
  auto append = [&](const Acl::RuleConfig& rule) {
    std::string error;
    const std::string line = iptablesManager_->doGetRule(rule, device, Acl::out(), loggingOn(),
                                                         Acl::dp(), chain, "", &error);
    if (line.empty()) {
      ACL_TRACE(0, "Closing rule of chain " << chain << " left out: " << error);
      return;
    }
    appendText(text, line, "\n");
  };
  if (aclType_ == Acl::ip()) {
    append(Acl::IpRuleConfig(Acl::deny(), false, Acl::IpFilter()));
    return;
  }
  Acl::Ip6Filter icmpv6;
  icmpv6.protocolIs(kIcmpv6);
  append(Acl::Ip6RuleConfig(Acl::permit(), false, icmpv6));
  append(Acl::Ip6RuleConfig(Acl::deny(), false, Acl::Ip6Filter()));
}

}  // namespace Vantor

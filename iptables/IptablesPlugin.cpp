// Plug-in rules of the INPUT chain of the VRF's plug-in filter table. In
// per-VRF mode each plug-in has a chain under every control-plane ACL chain C
// (plug-in name + "_" + C), jumped to from the head of C; in global mode its
// rules stand in INPUT itself.

#include <string>
#include <string_view>

#include "iptables/ChainNames.h"
#include "iptables/Iptables.h"
#include "iptables/IptablesText.h"
#include "model/Trace.h"

namespace {
constexpr const char* kTraceSource = "Iptables";

// A plug-in rule text may carry its own line end or not; the line written
// ends exactly once, or the next line would join it.
void appendRuleLine(std::string& text, std::string_view head, std::string_view rule) {
  text += head;
  text += rule;
  if (text.back() != '\n') text += '\n';
}

// Every control-plane chain has one rule per plug-in at its head, and the
// counter positions of its ACL rules (baseLoc) count them. A plug-in refused a
// chain gets a rule without match or target there instead of its jump: it
// lets every packet go on and keeps the positions of the rules after it.
void appendPositionHolder(std::string& text, std::string_view chain) {
  text += "-I ";
  text += chain;
  text += '\n';
}

// The plug-in's chain and the jump to it at the head of chain.
void appendPluginHook(std::string& text, const Zel::String8& chain,
                      const Zel::String8& pluginChain) {
  Vantor::appendText(text, "-N ", pluginChain, "\n-I ", chain, " -j ", pluginChain, "\n");
}

// One "-I" line per stored rule of the plug-in, into its chain.
void appendPluginRules(std::string& text, const Zel::String8& pluginChain,
                       const Vantor::CpAclPluginRules& rules) {
  for (const auto& [number, rule] : rules.pluginRuleMap()) {
    Vantor::appendText(text, "-I ", pluginChain, " ", rule, "\n");
  }
}
}  // namespace

namespace Vantor {

const Zel::String8* Iptables::pluginChainFor(const Zel::Name& pluginName, const Zel::String8& chain,
                                             std::string& text) {
  InstalledChains::Family* family = installed_.family(chain);
  if (!family) return nullptr;
  const Zel::String8* pluginChain = nullptr;
  switch (installed_.pluginIs(*family, pluginName, &pluginChain)) {
    case InstalledChains::Claim::refused:
      ACL_TRACE(0, "Plug-in " << sanitisedIptablesText(pluginName) << " gets no chain under "
                              << chain << ": its chain name is in use");
      return nullptr;
    case InstalledChains::Claim::created:
      // A chain that kept its family across rebuilds (a default ACL's) has
      // not met this plug-in yet: its chain and jump are made first.
      appendPluginHook(text, chain, *pluginChain);
      break;
    case InstalledChains::Claim::existing:
      break;
  }
  return pluginChain;
}

bool Iptables::hookPluginChain(const Zel::Name& pluginName, const Zel::String8& chain,
                               std::string& text) {
  if (!installed_.family(chain)) {
    appendPluginHook(text, chain, pluginChainName(pluginName, chain));
    return true;
  }
  if (pluginChainFor(pluginName, chain, text)) return true;
  appendPositionHolder(text, chain);
  return false;
}

Zel::String8 Iptables::createAclPluginChain(const Zel::String8& pluginName) {
  ACL_TRACE_SIG(8, "Zel::String8 Vantor::Iptables::createAclPluginChain(const Zel::String8&)",
                " plugin " << pluginName);
  std::string text;
  for (const auto& [key, chain] : cpAclChainMap()) {
    ACL_TRACE_AS(8, "createAclPluginChain", " Adding jump rule to chain " << chain);
    appendPluginHook(text, chain, pluginChainName(pluginName, chain));
  }
  return Zel::String8(std::move(text));
}

Zel::String8 Iptables::doAddCpAclPluginChain(const Zel::Name& pluginName,
                                             const Zel::String8& cpAclChain) {
  ACL_TRACE_SIG(8,
                "Zel::String8 Vantor::Iptables::doAddCpAclPluginChain(const Zel::Name&, const "
                "Zel::String8&)");
  const Zel::String8 pluginChain = pluginChainName(pluginName, cpAclChain);
  std::string text;
  appendText(text, "-F ", pluginChain, "\n");
  if (const Zel::Ptr<CpAclPluginRules> rules = this->cpAclPluginChain(pluginName)) {
    appendPluginRules(text, pluginChain, *rules);
  }
  return Zel::String8(std::move(text));
}

Zel::String8 Iptables::hookAclPluginChains(const Zel::String8& pluginName) {
  ACL_TRACE_AS(8, "Zel::String8 Vantor::Iptables::createAclPluginChain(const Zel::String8&)",
               " plugin " << pluginName);
  std::string text;
  for (const auto& [key, chain] : cpAclChainMap()) {
    ACL_TRACE_AS(8, "createAclPluginChain", " Adding jump rule to chain " << chain);
    hookPluginChain(pluginName, chain, text);
  }
  return Zel::String8(std::move(text));
}

Zel::String8 Iptables::refillAclPluginChain(const Zel::Name& pluginName,
                                            const Zel::String8& cpAclChain) {
  ACL_TRACE_AS(8,
               "Zel::String8 Vantor::Iptables::doAddCpAclPluginChain(const Zel::Name&, const "
               "Zel::String8&)");
  std::string text;
  Zel::String8 pluginChain;
  if (installed_.family(cpAclChain)) {
    const size_t before = text.size();
    const Zel::String8* owned = pluginChainFor(pluginName, cpAclChain, text);
    if (!owned) return Zel::String8();
    pluginChain = *owned;
    // A chain made just now is empty already.
    if (text.size() == before) appendText(text, "-F ", pluginChain, "\n");
  } else {
    pluginChain = pluginChainName(pluginName, cpAclChain);
    appendText(text, "-F ", pluginChain, "\n");
  }
  if (const Zel::Ptr<CpAclPluginRules> rules = this->cpAclPluginChain(pluginName)) {
    appendPluginRules(text, pluginChain, *rules);
  }
  return Zel::String8(std::move(text));
}

Zel::String8 Iptables::doAddCpAclPluginRules(const Zel::String8& chainName) {
  ACL_TRACE_SIG(8, "Zel::String8 Vantor::Iptables::doAddCpAclPluginRules(const Zel::String8&)",
                " chain " << chainName);
  if (!apftRules_) return Zel::String8();
  ACL_TRACE_SIG(8, "doAddCpAclPluginRules",
                ": acltype " << apftRules_->aclKey().aclType()
                             << " vrf: " << apftRules_->aclKey().vrfName() << " chains "
                             << apftRules_->chainSize());
  const Zel::Ptr<Acl::IptablesChain> input = apftRules_->chain(Acl::IptablesChainType::INPUT);
  if (input) {
    for (const auto& [key, rule] : input->iptablesRuleMap()) {
      if (!isSafePluginRuleText(rule.text())) {
        ACL_TRACE(0, "plug-in rule " << key << " refused: not one rule line");
        continue;
      }
      cpAclPluginChainIs(key.pluginName())->pluginRuleIs(key.ruleNumber(), rule.text());
    }
  }
  std::string text;
  for (const auto& [pluginName, rules] : cpAclPluginChainMap()) {
    // The chain and its jump come first; the refill then flushes and fills it.
    if (hookPluginChain(pluginName, chainName, text)) {
      text += refillAclPluginChain(pluginName, chainName);
    }
  }
  return Zel::String8(std::move(text));
}

void Iptables::handleAclPluginRule(const Acl::IptablesRuleKey& iptablesRuleKey) {
  ACL_TRACE_SIG(8, "void Vantor::Iptables::handleAclPluginRule(const Acl::IptablesRuleKey&)",
                " " << iptablesRuleKey);
  // The start-up of the new mode places the table's rules as they are now.
  if (restartedForMode()) return;
  const Zel::Ptr<Acl::IptablesChain> input =
      apftRules_ ? apftRules_->chain(Acl::IptablesChainType::INPUT) : nullptr;
  const Acl::IptablesRule* rule =
      input ? input->iptablesRuleMap().lookup(iptablesRuleKey) : nullptr;
  const Zel::Name& pluginName = iptablesRuleKey.pluginName();
  const uint32_t number = iptablesRuleKey.ruleNumber();
  if (rule && !isSafePluginRuleText(rule->text())) {
    ACL_TRACE(0, "plug-in rule " << iptablesRuleKey << " refused: not one rule line");
    return;
  }
  const Zel::Ptr<CpAclPluginRules> stored = cpAclPluginChain(pluginName);
  // The same text under the same key is in the kernel already.
  if (rule && stored && stored->pluginRuleHas(number) &&
      stored->pluginRule(number) == rule->text()) {
    ACL_TRACE(8, "Iptables rule " << iptablesRuleKey << " unchanged");
    return;
  }
  std::string text = "*filter\n";
  if (!perVrfMode()) {
    if (!handleGlobalPluginRule(iptablesRuleKey, rule, text)) return;
    text += "COMMIT\n";
    doApplyRules(Zel::String8(std::move(text)));
    return;
  }
  if (rule) {
    ACL_TRACE(8, "Iptables rule added " << iptablesRuleKey);
    if (!cpAclPluginChainHas(pluginName)) {
      ACL_TRACE(8, " New plugin chain " << pluginName);
      text += hookAclPluginChains(pluginName);
    }
    cpAclPluginChainIs(pluginName)->pluginRuleIs(number, rule->text());
  } else {
    ACL_TRACE(8, "Iptables rule deleted " << iptablesRuleKey);
    const Zel::Ptr<CpAclPluginRules> rules = cpAclPluginChain(pluginName);
    // Nothing was placed for this rule: nothing to take back.
    if (!rules || !rules->pluginRuleHas(number)) return;
    rules->pluginRuleDel(number);
  }
  for (const auto& [key, chain] : cpAclChainMap()) text += refillAclPluginChain(pluginName, chain);
  text += "COMMIT\n";
  doApplyRules(Zel::String8(std::move(text)));
}

bool Iptables::handleGlobalPluginRule(const Acl::IptablesRuleKey& key,
                                      const Acl::IptablesRule* rule, std::string& text) {
  const uint32_t number = key.ruleNumber();
  if (rule) {
    ACL_TRACE(8, "Iptables rule added " << key);
    const Zel::Ptr<CpAclPluginRules> rules = cpAclPluginChainIs(key.pluginName());
    // A changed text replaces the rule in the kernel: left there, the old
    // one would pile up and shift every counter position after INPUT's head.
    if (rules->pluginRuleHas(number)) appendRuleLine(text, "-D INPUT ", rules->pluginRule(number));
    rules->pluginRuleIs(number, rule->text());
    appendRuleLine(text, "-I INPUT ", rules->pluginRule(number));
    return true;
  }
  ACL_TRACE(8, "Iptables rule deleted " << key);
  const Zel::Ptr<CpAclPluginRules> rules = cpAclPluginChain(key.pluginName());
  // Nothing was placed for this rule: nothing to take back.
  if (!rules || !rules->pluginRuleHas(number)) return false;
  appendRuleLine(text, "-D INPUT ", rules->pluginRule(number));
  rules->pluginRuleDel(number);
  return true;
}

void Iptables::appendGlobalPluginInputRules(std::string& text) {
  // The rule set replaces INPUT whole: what was placed before is gone.
  cpAclPluginChainDelAll();
  if (!apftRules_) return;
  const Zel::Ptr<Acl::IptablesChain> input = apftRules_->chain(Acl::IptablesChainType::INPUT);
  if (!input) return;
  for (const auto& [key, rule] : input->iptablesRuleMap()) {
    if (!isSafePluginRuleText(rule.text())) {
      ACL_TRACE(0, "plug-in rule " << key << " refused: not one rule line");
      continue;
    }
    cpAclPluginChainIs(key.pluginName())->pluginRuleIs(key.ruleNumber(), rule.text());
    appendRuleLine(text, "-A INPUT ", rule.text());
  }
}

void Iptables::doUpdateBaseLoc() {
  ACL_TRACE_SIG(8, "doUpdateBaseLoc");
  size_t base = inputInitRuleSize();
  if (perVrfMode()) {
    base += cpAclPluginChainSize();
  } else {
    // The rules placed in INPUT, not those of the table: a refused one is
    // not in the kernel.
    for (const auto& [pluginName, rules] : cpAclPluginChainMap()) base += rules->pluginRuleSize();
  }
  ipAclCpStatus_->baseLocIs(static_cast<uint32_t>(base));
  ACL_TRACE(8, " New baseLoc=" << ipAclCpStatus_->baseLoc());
}

}  // namespace Vantor

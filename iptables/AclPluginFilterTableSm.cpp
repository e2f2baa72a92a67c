#include "iptables/AclPluginFilterTableSm.h"

#include <vector>

#include "iptables/AclTypeIptables.h"
#include "iptables/AgentIptables.h"
#include "iptables/Iptables.h"
#include "model/ConstructorInputs.h"
#include "model/Trace.h"

namespace {
constexpr const char* kTraceSource = "Vantor";
}

namespace Vantor {

Zel::Ptr<AclPluginFilterTableSm> AclPluginFilterTableSm::AclPluginFilterTableSmIs(
    const Acl::FilterTableAclKey& aclKey,
    const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
    const Zel::Ptr<AclTypeIptables>& aclTypeIptables, AgentIptables* agent) {
  Zel::Ptr<AclPluginFilterTableSm> sm(
      new AclPluginFilterTableSm(aclKey, apftRules, aclTypeIptables, agent));
  sm->hasNotificationActiveIs(true);
  return sm;
}

AclPluginFilterTableSm::AclPluginFilterTableSm(
    const Acl::FilterTableAclKey& aclKey,
    const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
    const Zel::Ptr<AclTypeIptables>& aclTypeIptables, AgentIptables* agent)
    : aclKey_(aclKey), aclTypeIptables_(aclTypeIptables), agent_(agent) {
  if (apftRules) apftRules_ = Zel::make<ZelApftRules>(apftRules, this);
  doSyncChains();
  handleInitialized();
}

AclPluginFilterTableSm::~AclPluginFilterTableSm() {
  zelDoZombieReactors(true);
  if (apftRules_) apftRules_->sm = nullptr;
  for (auto& kv : apftChain_) kv.second->sm = nullptr;
}

void AclPluginFilterTableSm::zelCheckCtorArgs(
    const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
    const Zel::Ptr<AclTypeIptables>& aclTypeIptables, AgentIptables* agent) const {
  checkSameInputs({{"apftRules", apftRules.ptr(), this->apftRules().ptr()},
                   {"aclTypeIptables", aclTypeIptables.ptr(), aclTypeIptables_.ptr()},
                   {"agent", agent, agent_}});
}

Zel::Ptr<Acl::AclPluginFilterTableRules> AclPluginFilterTableSm::apftRules() const {
  if (!apftRules_) return nullptr;
  return Zel::constCast(apftRules_->notifier());
}

void AclPluginFilterTableSm::apftRulesIs(const Zel::Ptr<Acl::AclPluginFilterTableRules>& rules) {
  if (rules == apftRules()) return;
  if (!rules) {
    apftRulesDel();
    return;
  }
  if (apftRules_) {
    apftRules_->notifierIs(rules);
  } else {
    apftRules_ = Zel::make<ZelApftRules>(rules, this);
    apftRules_->hasNotificationActiveIs(notificationActive_);
  }
}

Zel::Ptr<Acl::AclPluginFilterTableRules> AclPluginFilterTableSm::apftRulesDel() {
  Zel::Ptr<Acl::AclPluginFilterTableRules> old = apftRules();
  if (apftRules_) {
    apftRules_->zelDoZombieReactors(true);
    apftRules_->sm = nullptr;
    apftRules_->hasNotificationActiveIs(false);
    apftRules_ = nullptr;
  }
  return old;
}

void AclPluginFilterTableSm::apftChainIs(const Zel::Ptr<Acl::IptablesChain>& chain) {
  if (!chain) Zel::throwNullArgument("apftChain", "Vantor::AclPluginFilterTableSm::apftChain");
  const Acl::IptablesChainType type = chain->chainType();
  if (Zel::Ptr<ZelApftChain>* cur = apftChain_.lookup(type)) {
    if ((*cur)->notifier().ptr() != chain.ptr()) (*cur)->notifierIs(chain);
    return;
  }
  Zel::Ptr<ZelApftChain> w = Zel::make<ZelApftChain>(chain, this);
  w->hasNotificationActiveIs(notificationActive_);
  apftChain_.insert_or_assign(type, w);
}

Zel::Ptr<Acl::IptablesChain> AclPluginFilterTableSm::apftChainDel(Acl::IptablesChainType type) {
  auto removed = apftChain_.erase(type);
  if (!removed) return nullptr;
  Zel::Ptr<ZelApftChain> w = *removed;
  Zel::Ptr<Acl::IptablesChain> chain = Zel::constCast(w->notifier());
  w->zelDoZombieReactors(true);
  w->sm = nullptr;
  w->hasNotificationActiveIs(false);
  return chain;
}

void AclPluginFilterTableSm::apftChainDelAll() {
  std::vector<Acl::IptablesChainType> types;
  for (const auto& kv : apftChain_) types.push_back(kv.first);
  for (auto t : types) apftChainDel(t);
}

// Every chain of the table gets a watcher; watchers of chains gone are dropped.
void AclPluginFilterTableSm::doSyncChains() {
  Zel::Ptr<Acl::AclPluginFilterTableRules> rules = apftRules();
  if (rules) {
    for (const auto& [type, chain] : rules->chainMap()) {
      if (chain) apftChainIs(chain);
    }
  }
  std::vector<Acl::IptablesChainType> gone;
  for (const auto& kv : apftChain_) {
    if (!rules || !rules->chain(kv.first)) gone.push_back(kv.first);
  }
  for (auto t : gone) apftChainDel(t);
}

void AclPluginFilterTableSm::hasNotificationActiveIs(bool on) {
  notificationActive_ = on;
  if (apftRules_) apftRules_->hasNotificationActiveIs(on);
  for (auto& kv : apftChain_) kv.second->hasNotificationActiveIs(on);
}

void AclPluginFilterTableSm::zelDoZombieReactors(bool mark) {
  if (mark == zombie_) return;
  if (apftRules_) apftRules_->zelDoZombieReactors(mark);
  for (auto& kv : apftChain_) kv.second->zelDoZombieReactors(mark);
  zombie_ = mark;
}

void AclPluginFilterTableSm::handleInitialized() {
  if (!initialized_) initialized_ = true;
}

void AclPluginFilterTableSm::handleAclPluginRulesUpdate() {
  if (!initialized_) return;
  ACL_TRACE_SIG(8, "void Vantor::AclPluginFilterTableSm::handleAclPluginRulesUpdate()");
  if (!aclTypeIptables_) return;
  if (Zel::Ptr<Iptables> iptables = aclTypeIptables_->iptables(aclKey_.vrfName())) {
    iptables->doUpdateBaseLoc();
  }
}

AclPluginFilterTableSm::ZelApftRules::ZelApftRules(
    const Zel::Ptr<Acl::AclPluginFilterTableRules>& rules, AclPluginFilterTableSm* owner)
    : sm(owner) {
  Acl::AclPluginFilterTableRules::NotifieeConst::notifierIs(rules);
  isRegisteredNotifieeIs(true);
}

void AclPluginFilterTableSm::ZelApftRules::notifierIs(
    const Zel::PtrConst<Acl::AclPluginFilterTableRules>& rules) {
  if (rules == notifier()) return;
  Acl::AclPluginFilterTableRules::NotifieeConst::notifierIs(rules);
  if (sm && rules && !zombie()) {
    sm->handleAclPluginRulesUpdate();
    sm->doSyncChains();
  }
  isRegisteredNotifieeIs(true);
}

void AclPluginFilterTableSm::ZelApftRules::onChain(const Acl::IptablesChainType& type) {
  if (!sm || !notifier()) return;
  if (Zel::Ptr<Acl::IptablesChain> chain = notifier()->chain(type)) {
    sm->apftChainIs(chain);
  } else {
    sm->apftChainDel(type);
  }
}

void AclPluginFilterTableSm::ZelApftRules::onChainzelImmediate() {
  if (sm && notifier()) sm->doSyncChains();
}

void AclPluginFilterTableSm::ZelApftRules::onChangeCounter() {
  if (sm && !zombie()) sm->handleAclPluginRulesUpdate();
}

AclPluginFilterTableSm::ZelApftChain::ZelApftChain(const Zel::Ptr<Acl::IptablesChain>& chain,
                                                   AclPluginFilterTableSm* owner)
    : sm(owner) {
  notifierIs(chain);
  isRegisteredNotifieeIs(true);
}

void AclPluginFilterTableSm::ZelApftChain::onIptablesRule(const Acl::IptablesRuleKey& key) {
  if (sm && !zombie()) handleInputChainRule(key);
}

void AclPluginFilterTableSm::ZelApftChain::handleInputChainRule(const Acl::IptablesRuleKey& key) {
  ACL_TRACE_SIG(8,
                "void Vantor::AclPluginFilterTableSm::ZelApftChain::handleInputChainRule(const "
                "Acl::IptablesRuleKey&)",
                " " << key);
  if (!notifier() || notifier()->chainType() != Acl::IptablesChainType::INPUT) {
    ACL_TRACE_SIG(2, "handleInputChainRule",
                  " Acl plugin rules are supported only for INPUT chain");
    return;
  }
  AgentIptables* agent = sm->agent();
  if (!agent) return;
  Zel::Ptr<AclTypeIptables> typeIptables = agent->aclTypeIptables(sm->aclKey().aclType());
  if (!typeIptables) return;
  if (Zel::Ptr<Iptables> iptables = typeIptables->iptables(sm->aclKey().vrfName())) {
    iptables->handleAclPluginRule(key);
  }
}

Zel::Ptr<AclPluginFilterTableSm> aclPluginFilterTableSmFactory(
    const Acl::FilterTableAclKey& aclKey,
    const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
    const Zel::Ptr<AclTypeIptables>& aclTypeIptables, AgentIptables* agent) {
  return AclPluginFilterTableSm::AclPluginFilterTableSmIs(aclKey, apftRules, aclTypeIptables,
                                                          agent);
}

}  // namespace Vantor

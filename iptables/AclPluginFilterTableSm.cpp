/*
 * Passes changes in one plug-in filter table on to the Iptables object of the same ACL type and
 * VRF. The table watcher, ZelApftRules, keeps apftChain_ matching the table's chains and turns the
 * change counter into doUpdateBaseLoc(). Each chain watcher, ZelApftChain, sends the keys of
 * changed INPUT rules to handleAclPluginRule(). handleInitialized() must run before counter
 * changes have an effect, while rule changes do not wait for it.
 */
#include "iptables/AclPluginFilterTableSm.h"

#include <vector>

#include "iptables/AclTypeIptables.h"
#include "iptables/AgentIptables.h"
#include "iptables/Iptables.h"
#include "model/Trace.h"

namespace {
constexpr const char* kTraceSource = "Vantor";
}

namespace Vantor {

ZEL_STATE_MACHINE_DEFS(AclPluginFilterTableSm, VANTOR_ACLPLUGINFILTERTABLESM_INPUTS);

AclPluginFilterTableSm::~AclPluginFilterTableSm() {
  // zelApftChain() hands out pointers to these watchers, so one may outlast the map; retiring them
  // here detaches them from the machine explicitly.
  for (auto& kv : apftChain_) Zel::retireWatcher(*kv.second);
}

void AclPluginFilterTableSm::apftRulesIs(const Zel::Ptr<Acl::AclPluginFilterTableRules>& rules) {
  // Also covers null given when there is no table, so the branch below runs just when there is one
  // to remove.
  if (rules == apftRules()) return;
  if (!rules) {
    apftRulesDel();
    return;
  }
  if (apftRules_) {
    // The existing watcher moves to the new table, and its onNotifierIs() brings the chain
    // watchers into line.
    apftRules_->notifierIs(rules);
  } else {
    apftRules_ = Zel::make<ZelApftRules>(rules, this);
    apftRules_->hasNotificationActiveIs(hasNotificationActive());
  }
}

Zel::Ptr<Acl::AclPluginFilterTableRules> AclPluginFilterTableSm::apftRulesDel() {
  // Read before the slot is cleared, since the table is reached through the watcher. The chain
  // watchers are not touched here; doSyncChains() drops them when it finds no table.
  Zel::Ptr<Acl::AclPluginFilterTableRules> old = apftRules();
  apftRules_ = nullptr;
  return old;
}

Zel::Ptr<AclPluginFilterTableSm::ZelApftChain> AclPluginFilterTableSm::zelApftChain(
    Acl::IptablesChainType type) const {
  const Zel::Ptr<ZelApftChain>* w = apftChain_.lookup(type);
  return w ? *w : nullptr;
}

void AclPluginFilterTableSm::apftChainIs(const Zel::Ptr<Acl::IptablesChain>& chain) {
  // The chain supplies its own map key, so null cannot be accepted; callers that may have a null
  // chain test for it first.
  if (!chain) Zel::throwNullArgument("apftChain", "Vantor::AclPluginFilterTableSm::apftChain");
  const Acl::IptablesChainType type = chain->chainType();
  // One watcher per chain type: the same chain again changes nothing, and another chain of that
  // type takes over the existing watcher.
  if (Zel::Ptr<ZelApftChain>* cur = apftChain_.lookup(type)) {
    if ((*cur)->notifier().ptr() != chain.ptr()) (*cur)->notifierIs(chain);
    return;
  }
  Zel::Ptr<ZelApftChain> w = Zel::make<ZelApftChain>(chain, this);
  // A new watcher starts with the machine's present setting; later switches reach it through
  // onNotificationActiveIs().
  w->hasNotificationActiveIs(hasNotificationActive());
  apftChain_.insert_or_assign(type, w);
}

Zel::Ptr<Acl::IptablesChain> AclPluginFilterTableSm::apftChainDel(Acl::IptablesChainType type) {
  auto removed = apftChain_.erase(type);
  if (!removed) return nullptr;
  // This reference keeps the watcher alive after its map entry is gone, so that its chain can be
  // read before it is retired.
  Zel::Ptr<ZelApftChain> w = *removed;
  Zel::Ptr<Acl::IptablesChain> chain = Zel::constCast(w->notifier());
  Zel::retireWatcher(*w);
  return chain;
}

void AclPluginFilterTableSm::apftChainDelAll() {
  // The types are copied first because apftChainDel() erases from the map this would otherwise be
  // walking.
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
  // Collected first for the same reason as in apftChainDelAll(). With no table every type counts
  // as gone; with a table holding just INPUT, a watcher of any other type goes and the INPUT one
  // stays.
  std::vector<Acl::IptablesChainType> gone;
  for (const auto& kv : apftChain_) {
    if (!rules || !rules->chain(kv.first)) gone.push_back(kv.first);
  }
  for (auto t : gone) apftChainDel(t);
}

void AclPluginFilterTableSm::onNotificationActiveIs(bool on) {
  for (auto& kv : apftChain_) kv.second->hasNotificationActiveIs(on);
}

void AclPluginFilterTableSm::onZombieIs(bool mark) {
  for (auto& kv : apftChain_) kv.second->zelDoZombieReactors(mark);
}

void AclPluginFilterTableSm::zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs) {
  attrs.push_back(Zel::watcherMapAttr<ZelSelf, &ZelSelf::apftChain_>("apftChain"));
  attrs.push_back(
      Zel::scalarAttr<ZelSelf, &ZelSelf::initialized, &ZelSelf::initializedIs>("initialized"));
}

void AclPluginFilterTableSm::handleInitialized() {
  // The watchers are in place before the flag lets handleAclPluginRulesUpdate() through.
  doSyncChains();
  if (!initialized_) initialized_ = true;
}

void AclPluginFilterTableSm::handleAclPluginRulesUpdate() {
  if (!initialized_) return;
  ACL_TRACE_SIG(8, "void Vantor::AclPluginFilterTableSm::handleAclPluginRulesUpdate()");
  // Either lookup may come back empty, when there is no programmer for the type or none for this
  // VRF; the change is then dropped here without being queued.
  if (!aclTypeIptables_) return;
  if (Zel::Ptr<Iptables> iptables = aclTypeIptables_->iptables(aclKey_.vrfName())) {
    iptables->doUpdateBaseLoc();
  }
}

void AclPluginFilterTableSm::ZelApftRules::onNotifierIs() {
  if (!notifier()) return;
  // Just the recompute depends on notifications being active; the chain watchers are matched to
  // the new table either way.
  if (hasNotificationActive()) owner()->handleAclPluginRulesUpdate();
  owner()->doSyncChains();
}

void AclPluginFilterTableSm::ZelApftRules::onChain(const Acl::IptablesChainType& type) {
  AclPluginFilterTableSm* sm = owner();
  if (!sm || !notifier()) return;
  // The notification carries just the type, so the table is asked what it holds now: a chain there
  // is watched, a missing one loses its watcher.
  if (Zel::Ptr<Acl::IptablesChain> chain = notifier()->chain(type)) {
    sm->apftChainIs(chain);
  } else {
    sm->apftChainDel(type);
  }
}

void AclPluginFilterTableSm::ZelApftRules::onChainzelImmediate() {
  // No type is given here, so the whole table is compared.
  if (owner() && notifier()) owner()->doSyncChains();
}

void AclPluginFilterTableSm::ZelApftRules::onChangeCounter() {
  if (AclPluginFilterTableSm* sm = liveOwner()) sm->handleAclPluginRulesUpdate();
}

void AclPluginFilterTableSm::ZelApftChain::onIptablesRule(const Acl::IptablesRuleKey& key) {
  // handleInputChainRule() uses owner() without testing it, so this check has to come first; a
  // direct caller must make sure of the same.
  if (liveOwner()) handleInputChainRule(key);
}

void AclPluginFilterTableSm::ZelApftChain::handleInputChainRule(const Acl::IptablesRuleKey& key) {
  ACL_TRACE_SIG(8,
                "void Vantor::AclPluginFilterTableSm::ZelApftChain::handleInputChainRule(const "
                "Acl::IptablesRuleKey&)",
                " chainType " << (notifier() ? notifier()->chainType() : Acl::IptablesChainType())
                              << " " << key);
  // Rules of other chains are traced and go no further, though their chains are watched as well.
  if (!notifier() || notifier()->chainType() != Acl::IptablesChainType::INPUT) {
    ACL_TRACE_SIG(2, "handleInputChainRule",
                  " Acl plugin rules are supported only for INPUT chain");
    return;
  }
  AgentIptables* agent = owner()->agent();
  if (!agent) return;
  // Found through the agent for each rule, unlike the counter path, which uses the
  // aclTypeIptables_ input.
  Zel::Ptr<AclTypeIptables> typeIptables = agent->aclTypeIptables(owner()->aclKey().aclType());
  if (!typeIptables) return;
  if (Zel::Ptr<Iptables> iptables = typeIptables->iptables(owner()->aclKey().vrfName())) {
    // Just the key is passed, whether the rule was added, changed or removed.
    iptables->handleAclPluginRule(key);
  }
}

Zel::Ptr<AclPluginFilterTableSm> aclPluginFilterTableSmFactory(
    const Acl::FilterTableAclKey& aclKey, const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
    const Zel::Ptr<AclTypeIptables>& aclTypeIptables, AgentIptables* agent) {
  return AclPluginFilterTableSm::AclPluginFilterTableSmIs(aclKey, apftRules, aclTypeIptables,
                                                          agent);
}

}  // namespace Vantor

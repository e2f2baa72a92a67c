/*
 * Makes members of the library's types callable by name: a type name and a member name are paired
 * with a lambda that takes the object first and forwards the remaining arguments to the real
 * member. registerMemberMutators runs three local helpers and then two functions declared in the
 * header, passing the same `add` to each. The helpers keep nothing, so what becomes of a
 * registration is up to `add`. The lambdas capture nothing: the object is chosen at the call, not
 * here.
 */
#include "agent/MemberMutators.h"

#include "controlplane/VrfStatusLocalSm.h"
#include "iptables/AclPluginFilterTableSm.h"
#include "iptables/CpAclPluginRules.h"
#include "iptables/Iptables.h"
#include "logging/DpAclLoggingDesiredSm.h"
#include "logging/DpAclLoggingPamSm.h"
#include "model/IpAclCpChainStatus.h"
#include "model/IpAclCpStatus.h"
#include "model/IpAclTypeCpStatus.h"

namespace Vantor {

namespace {

using Add = std::function<void(Zel::LoadRegistration&&)>;
using Zel::registerFunction;

// The string and the member called are tied only by standing side by side. The control-plane and
// data-plane chain lambdas have the same signatures, so a name paired with the wrong one would
// still compile.
void registerProgrammerMutators(const Add& add) {
  const char* type = Iptables::zelTypeName;
  using Key = Acl::IptablesAclKey;
  // The lambda body has no return, so a call by name yields nothing whatever the member returns.
  add(registerFunction(type, "inputInitRuleIs",
                       [](Iptables* p, uint32_t position, const Zel::String8& text) {
                         p->inputInitRuleIs(position, text);
                       }));
  // Without a trailing return type the lambda returns by value, so the caller gets a value of its
  // own even where a member hands out a reference.
  add(registerFunction(type, "inputInitRuleDel", [](Iptables* p, uint32_t position) {
    return p->inputInitRuleDel(position);
  }));
  add(registerFunction(type, "inputInitRuleDelAll", [](Iptables* p) { p->inputInitRuleDelAll(); }));
  add(registerFunction(
      type, "cpAclChainIs",
      [](Iptables* p, const Key& key, const Zel::String8& chain) { p->cpAclChainIs(key, chain); }));
  add(registerFunction(type, "cpAclChainDel",
                       [](Iptables* p, const Key& key) { return p->cpAclChainDel(key); }));
  add(registerFunction(
      type, "dpAclChainIs",
      [](Iptables* p, const Key& key, const Zel::String8& chain) { p->dpAclChainIs(key, chain); }));
  add(registerFunction(type, "dpAclChainDel",
                       [](Iptables* p, const Key& key) { return p->dpAclChainDel(key); }));
  add(registerFunction(type, "cpAclChainDelAll", [](Iptables* p) { p->cpAclChainDelAll(); }));
  add(registerFunction(type, "dpAclChainDelAll", [](Iptables* p) { p->dpAclChainDelAll(); }));
  add(registerFunction(type, "cpAclPluginChainIs", [](Iptables* p, const Zel::Name& plugin) {
    return p->cpAclPluginChainIs(plugin);
  }));
  add(registerFunction(type, "cpAclPluginChainDel", [](Iptables* p, const Zel::Name& plugin) {
    return p->cpAclPluginChainDel(plugin);
  }));
  add(registerFunction(type, "cpAclPluginChainDelAll",
                       [](Iptables* p) { p->cpAclPluginChainDelAll(); }));

  const char* rules = CpAclPluginRules::zelTypeName;
  add(registerFunction(rules, "pluginRuleIs",
                       [](CpAclPluginRules* r, uint32_t number, const Zel::String8& text) {
                         r->pluginRuleIs(number, text);
                       }));
  add(registerFunction(rules, "pluginRuleDel", [](CpAclPluginRules* r, uint32_t number) {
    return r->pluginRuleDel(number);
  }));
  add(registerFunction(rules, "pluginRuleDelAll",
                       [](CpAclPluginRules* r) { r->pluginRuleDelAll(); }));
  add(registerFunction(rules, "pluginRuleNotify",
                       [](CpAclPluginRules* r, uint32_t number) { r->pluginRuleNotify(number); }));
}

// Registers two levels: the per-type status is keyed by VRF, the record by chain name. Both Is
// functions pass the member's result back; for chainStatusIs that is the chain object on which the
// data of single rules is then set.
void registerRecordMutators(const Add& add) {
  add(registerFunction(
      IpAclTypeCpStatus::zelTypeName, "ipAclCpStatusIs",
      [](IpAclTypeCpStatus* s, const L3::VrfName& vrf) { return s->ipAclCpStatusIs(vrf); }));
  add(registerFunction(
      IpAclTypeCpStatus::zelTypeName, "ipAclCpStatusDel",
      [](IpAclTypeCpStatus* s, const L3::VrfName& vrf) { return s->ipAclCpStatusDel(vrf); }));
  const char* record = IpAclCpStatus::zelTypeName;
  // Both names have the same type, so swapped arguments would compile: the chain comes first, and
  // it alone is the key for chainStatusDel.
  add(registerFunction(record, "chainStatusIs",
                       [](IpAclCpStatus* s, const Zel::Name& chain, const Zel::Name& aclName) {
                         return s->chainStatusIs(chain, aclName);
                       }));
  add(registerFunction(record, "chainStatusDel", [](IpAclCpStatus* s, const Zel::Name& chain) {
    return s->chainStatusDel(chain);
  }));
  add(registerFunction(record, "chainStatusDelAll",
                       [](IpAclCpStatus* s) { s->chainStatusDelAll(); }));
}

// Two of the types here are watchers nested in a machine. They are registered under their own type
// names, so their functions take the nested watcher, not the machine around it.
void registerWatcherMutators(const Add& add) {
  const char* vrfSm = VrfStatusLocalSm::zelTypeName;
  // Is takes the object to watch and no key, while Del takes only the key, so an entry can be
  // removed by VRF name without holding its status. The interface functions below follow the same
  // pattern with IntfId.
  add(registerFunction(vrfSm, "vrfStatusLocalIs",
                       [](VrfStatusLocalSm* sm, const Zel::Ptr<Ip::VrfStatusLocal>& status) {
                         sm->vrfStatusLocalIs(status);
                       }));
  add(registerFunction(
      vrfSm, "vrfStatusLocalDel",
      [](VrfStatusLocalSm* sm, const L3::VrfName& vrf) { return sm->vrfStatusLocalDel(vrf); }));
  add(registerFunction(vrfSm, "vrfStatusLocalDelAll",
                       [](VrfStatusLocalSm* sm) { sm->vrfStatusLocalDelAll(); }));
  add(registerFunction(vrfSm, "ipIntfStatusIs",
                       [](VrfStatusLocalSm* sm, const Zel::Ptr<Ip::IpIntfStatus>& status) {
                         sm->ipIntfStatusIs(status);
                       }));
  add(registerFunction(
      vrfSm, "ipIntfStatusDel",
      [](VrfStatusLocalSm* sm, const Mivo::IntfId& intf) { return sm->ipIntfStatusDel(intf); }));
  add(registerFunction(vrfSm, "ipIntfStatusDelAll",
                       [](VrfStatusLocalSm* sm) { sm->ipIntfStatusDelAll(); }));

  const char* logger = DpAclLoggingPamSm::zelTypeName;
  add(registerFunction(
      logger, "pamCollectionIs",
      [](DpAclLoggingPamSm* sm, const Zel::Ptr<Interface::EthDevPamCollection>& collection) {
        sm->pamCollectionIs(collection);
      }));
  add(registerFunction(logger, "rateLimitClockIs",
                       [](DpAclLoggingPamSm* sm, const Zel::Ptr<Zel::Clock>& clock) {
                         sm->rateLimitClockIs(clock);
                       }));
  // A null clock is the removal; the clock watched is handed back.
  add(registerFunction(logger, "rateLimitClockDel", [](DpAclLoggingPamSm* sm) {
    // The clock has to be read before the null goes in; read afterwards, it would no longer be the
    // one that was watched.
    Zel::Ptr<Zel::Clock> clock = sm->rateLimitClock();
    sm->rateLimitClockIs(nullptr);
    return clock;
  }));
  add(registerFunction(logger, "intfPamIs",
                       [](DpAclLoggingPamSm* sm, const Mivo::IntfId& intf,
                          const Zel::Ptr<Mivo::Pam>& device) { sm->intfPamIs(intf, device); }));
  add(registerFunction(logger, "intfPamDel", [](DpAclLoggingPamSm* sm, const Mivo::IntfId& intf) {
    return sm->intfPamDel(intf);
  }));
  add(registerFunction(logger, "intfPamDelAll",
                       [](DpAclLoggingPamSm* sm) { sm->intfPamDelAll(); }));

  const char* tracker = DpAclLoggingDesiredSm::zelTypeName;
  add(registerFunction(
      tracker, "intfTypeConfigIs",
      [](DpAclLoggingDesiredSm* sm, const Zel::Ptr<Acl::IntfTypeConfig>& typeConfig) {
        sm->intfTypeConfigIs(typeConfig);
      }));
  // Keyed by ACL type, whereas aclIntfDel below is keyed by direction: dropping a single direction
  // goes through the watcher of its type, not through the tracker.
  add(registerFunction(tracker, "intfTypeConfigDel", [](DpAclLoggingDesiredSm* sm, Acl::AclType t) {
    return sm->intfTypeConfigDel(t);
  }));
  add(registerFunction(tracker, "intfTypeConfigDelAll",
                       [](DpAclLoggingDesiredSm* sm) { sm->intfTypeConfigDelAll(); }));
  using TypeWatcher = DpAclLoggingDesiredSm::ZelIntfTypeConfig;
  const char* typeWatcher = TypeWatcher::zelTypeName;
  add(registerFunction(
      typeWatcher, "aclIntfIs",
      [](TypeWatcher* w, const Zel::Ptr<Acl::AclIntf>& aclIntf) { w->aclIntfIs(aclIntf); }));
  add(registerFunction(typeWatcher, "aclIntfDel", [](TypeWatcher* w, Acl::AclDirection direction) {
    return w->aclIntfDel(direction);
  }));
  add(registerFunction(typeWatcher, "aclIntfDelAll", [](TypeWatcher* w) { w->aclIntfDelAll(); }));

  using Apft = AclPluginFilterTableSm;
  const char* apft = Apft::zelTypeName;
  add(registerFunction(apft, "apftRulesIs",
                       [](Apft* sm, const Zel::Ptr<Acl::AclPluginFilterTableRules>& rules) {
                         sm->apftRulesIs(rules);
                       }));
  // Takes no key because the machine holds one rules object; the chains are a collection, so
  // apftChainDel needs the chain type.
  add(registerFunction(apft, "apftRulesDel", [](Apft* sm) { return sm->apftRulesDel(); }));
  add(registerFunction(
      apft, "apftChainIs",
      [](Apft* sm, const Zel::Ptr<Acl::IptablesChain>& chain) { sm->apftChainIs(chain); }));
  add(registerFunction(apft, "apftChainDel", [](Apft* sm, Acl::IptablesChainType type) {
    return sm->apftChainDel(type);
  }));
  add(registerFunction(apft, "apftChainDelAll", [](Apft* sm) { sm->apftChainDelAll(); }));
  using Chain = AclPluginFilterTableSm::ZelApftChain;
  // This type name is handed over by itself; the other types reach `add` here only as the first
  // argument of registerFunction.
  add(Zel::registerTypeName(Chain::zelTypeName));
  // A handler, not a setter: calling it by name runs the watcher's reaction to that rule key
  // directly.
  add(registerFunction(
      Chain::zelTypeName, "handleInputChainRule",
      [](Chain* w, const Acl::IptablesRuleKey& key) { w->handleInputChainRule(key); }));
}

}  // namespace

// Each registration reaches `add` as a temporary, so `add` must move out what it wants to keep
// before it returns. An empty `add` throws std::bad_function_call at the first registration.
void registerMemberMutators(const Add& add) {
  registerProgrammerMutators(add);
  registerRecordMutators(add);
  registerWatcherMutators(add);
  registerAgentMutators(add);
  registerInputMutators(add);
}

}  // namespace Vantor

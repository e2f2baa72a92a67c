#pragma once
// The plug-in filter-table state machine of one (ACL type, VRF).
//
// Follows the plug-in rules that ACL plug-ins write into one filter table of
// "aclPluginRules" (one watcher on the table, one per chain) and hands the
// changes to the packet-filter programmer of the same family and VRF: a
// changed INPUT rule goes to its plug-in rule handler, a change of the
// table's change counter makes it recompute its first counter position. The
// machine itself writes nothing to the kernel; construction replays nothing
// (the programmer reads the rules whenever it compiles the VRF).

#include "acl/AclPluginRules.h"
#include "acl/FilterTableAclKey.h"
#include "acl/IptablesChain.h"
#include "zel/HashMap.h"
#include "zel/Ptr.h"
#include "zel/StateMachine.h"

namespace Vantor {

class AgentIptables;
class AclTypeIptables;

// The agent keeps one per (type, VRF) (the key).
#define VANTOR_ACLPLUGINFILTERTABLESM_INPUTS(X)                        \
  X(KEY, aclKey, AclKey, Acl::FilterTableAclKey)                       \
  X(WATCHED, apftRules, ApftRules, Acl::AclPluginFilterTableRules)     \
  X(HANDLE, aclTypeIptables, AclTypeIptables, Vantor::AclTypeIptables) \
  X(RAW, agent, Agent, Vantor::AgentIptables)

class AclPluginFilterTableSm : public Zel::StateMachine {
  ZEL_KEYED_STATE_MACHINE(AclPluginFilterTableSm, "Vantor::AclPluginFilterTableSm",
                          VANTOR_ACLPLUGINFILTERTABLESM_INPUTS)
  ~AclPluginFilterTableSm() override;

  // The watcher of one chain of the table.
  class ZelApftChain : public Zel::Watcher<Acl::IptablesChain, AclPluginFilterTableSm> {
   public:
    static constexpr const char* zelTypeName = "Vantor::AclPluginFilterTableSm::ZelApftChain";
    using Watcher::Watcher;
    void onIptablesRule(const Acl::IptablesRuleKey& key) override;
    void handleInputChainRule(const Acl::IptablesRuleKey& key);
  };

  bool initialized() const { return initialized_; }
  size_t apftChainSize() const { return apftChain_.size(); }
  bool apftChainHas(Acl::IptablesChainType type) const { return apftChain_.contains(type); }
  // The chain's watcher, or null.
  Zel::Ptr<ZelApftChain> zelApftChain(Acl::IptablesChainType type) const;

  void apftRulesIs(const Zel::Ptr<Acl::AclPluginFilterTableRules>& rules);
  Zel::Ptr<Acl::AclPluginFilterTableRules> apftRulesDel();
  void apftChainIs(const Zel::Ptr<Acl::IptablesChain>& chain);
  Zel::Ptr<Acl::IptablesChain> apftChainDel(Acl::IptablesChainType type);
  void apftChainDelAll();

  void initializedIs(bool initialized) { initialized_ = initialized; }
  // Gives every chain of the table its watcher, then marks the machine
  // initialized.
  void handleInitialized();
  void handleAclPluginRulesUpdate();
  // The chain watchers (each member the chain it watches, under its type)
  // and `initialized` by name, beside the inputs.
  static void zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs);

 protected:
  // The chain watchers follow the machine's switches.
  void onNotificationActiveIs(bool on) override;
  void onZombieIs(bool mark) override;

 private:
  class ZelApftRules : public Zel::Watcher<Acl::AclPluginFilterTableRules, AclPluginFilterTableSm> {
   public:
    using Watcher::Watcher;
    void onChain(const Acl::IptablesChainType& type) override;
    void onChainzelImmediate() override;
    void onChangeCounter() override;

   protected:
    void onNotifierIs() override;
  };
  AclPluginFilterTableSm() = default;
  void doSyncChains();

  Zel::HashMap<Acl::IptablesChainType, Zel::Ptr<ZelApftChain>> apftChain_;
  bool initialized_ = false;
};

// The exported factory: the same as AclPluginFilterTableSmIs.
Zel::Ptr<AclPluginFilterTableSm> aclPluginFilterTableSmFactory(
    const Acl::FilterTableAclKey& aclKey, const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
    const Zel::Ptr<AclTypeIptables>& aclTypeIptables, AgentIptables* agent);

}  // namespace Vantor

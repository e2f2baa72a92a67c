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

namespace Vantor {

class AgentIptables;
class AclTypeIptables;

class AclPluginFilterTableSm : public Zel::PtrInterface {
 public:
  static Zel::Ptr<AclPluginFilterTableSm> AclPluginFilterTableSmIs(
      const Acl::FilterTableAclKey& aclKey,
      const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
      const Zel::Ptr<AclTypeIptables>& aclTypeIptables, AgentIptables* agent);
  // The agent's keyed creator, and its check of the inputs of an existing one.
  static Zel::Ptr<AclPluginFilterTableSm> zelCreate(
      const Acl::FilterTableAclKey& aclKey,
      const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
      const Zel::Ptr<AclTypeIptables>& aclTypeIptables, AgentIptables* agent) {
    return AclPluginFilterTableSmIs(aclKey, apftRules, aclTypeIptables, agent);
  }
  void zelCheckCtorArgs(const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
                        const Zel::Ptr<AclTypeIptables>& aclTypeIptables, AgentIptables* agent) const;
  ~AclPluginFilterTableSm() override;

  static constexpr const char* zelTypeName = "Vantor::AclPluginFilterTableSm";
  const char* fwkType() const { return zelTypeName; }
  const Acl::FilterTableAclKey& aclKey() const { return aclKey_; }
  Zel::Ptr<Acl::AclPluginFilterTableRules> apftRules() const;
  const Zel::Ptr<AclTypeIptables>& aclTypeIptables() const { return aclTypeIptables_; }
  AgentIptables* agent() const { return agent_; }
  bool initialized() const { return initialized_; }
  size_t apftChainSize() const { return apftChain_.size(); }
  bool apftChainHas(Acl::IptablesChainType type) const { return apftChain_.contains(type); }

  void apftRulesIs(const Zel::Ptr<Acl::AclPluginFilterTableRules>& rules);
  Zel::Ptr<Acl::AclPluginFilterTableRules> apftRulesDel();
  void apftChainIs(const Zel::Ptr<Acl::IptablesChain>& chain);
  Zel::Ptr<Acl::IptablesChain> apftChainDel(Acl::IptablesChainType type);
  void apftChainDelAll();

  void hasNotificationActiveIs(bool on);
  bool hasNotificationActive() const { return notificationActive_; }
  void zelDoZombieReactors(bool mark);
  void initializedIs(bool initialized) { initialized_ = initialized; }
  void handleInitialized();
  void handleAclPluginRulesUpdate();

 private:
  class ZelApftRules : public Acl::AclPluginFilterTableRules::NotifieeConst {
   public:
    ZelApftRules(const Zel::Ptr<Acl::AclPluginFilterTableRules>& rules,
                 AclPluginFilterTableSm* sm);
    void notifierIs(const Zel::PtrConst<Acl::AclPluginFilterTableRules>& rules) override;
    void onChain(const Acl::IptablesChainType& type) override;
    void onChainzelImmediate() override;
    void onChangeCounter() override;
    AclPluginFilterTableSm* sm = nullptr;
  };
  class ZelApftChain : public Acl::IptablesChain::NotifieeConst {
   public:
    ZelApftChain(const Zel::Ptr<Acl::IptablesChain>& chain, AclPluginFilterTableSm* sm);
    void onIptablesRule(const Acl::IptablesRuleKey& key) override;
    void handleInputChainRule(const Acl::IptablesRuleKey& key);
    AclPluginFilterTableSm* sm = nullptr;
  };

  AclPluginFilterTableSm(const Acl::FilterTableAclKey& aclKey,
                         const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
                         const Zel::Ptr<AclTypeIptables>& aclTypeIptables, AgentIptables* agent);
  void doSyncChains();

  Acl::FilterTableAclKey aclKey_;
  Zel::Ptr<ZelApftRules> apftRules_;
  Zel::Ptr<AclTypeIptables> aclTypeIptables_;
  AgentIptables* agent_;
  Zel::HashMap<Acl::IptablesChainType, Zel::Ptr<ZelApftChain>> apftChain_;
  bool initialized_ = false;
  bool notificationActive_ = false;
  bool zombie_ = false;
};

// The exported factory: the same as AclPluginFilterTableSmIs.
Zel::Ptr<AclPluginFilterTableSm> aclPluginFilterTableSmFactory(
    const Acl::FilterTableAclKey& aclKey,
    const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
    const Zel::Ptr<AclTypeIptables>& aclTypeIptables, AgentIptables* agent);

}  // namespace Vantor

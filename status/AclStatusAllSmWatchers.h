#pragma once
// The watcher tree of the combined-status machine, seen only by its sources.
//
//   ZelConfig (acl/config)        -> the machine's aclTypeConfig
//     ZelAclTypeConfig (per type)  onAcl: presence, then its ZelAclConfig
//       ZelAclConfig (per ACL)     counter update request time
//   ZelStatusDpDir (the data-plane directory): handleStatus per entry
//   ZelStatusDpEntry (per data-plane source): the 50 capability slots
//     ZelTypeStatusDp (per type)
//       ZelAclIntfDp (per direction): handleDpIntfStatus per interface
//   ZelStatusBase (per input, data-plane or control plane)
//     ZelAclTypeStatus (per type)  onAcl: presence, then its ZelAclStatus
//       ZelAclStatus (per ACL)     rule counters (with the last-read table),
//                                  update time, incomplete flag; its
//                                  deletion mark runs the presence step
//
// A watcher made for an object runs no handler for what the object already
// holds (ZelStatusDpEntry runs handleDIMaxOffsets, ZelAclStatus seeds its
// last-read table). Re-pointed at another object, a watcher reconciles its
// children and replays its non-keyed handlers once; keyed notifications
// (ACLs, bindings, rule counters, entries) are not replayed. A watcher
// removed from its owner is retired (zel/Watcher.h): marked, detached,
// switched off.

#include "acl/Config.h"
#include "acl/Status.h"
#include "acl/StatusDp.h"
#include "status/AclStatusAllSm.h"
#include "status/ChildWatchers.h"
#include "zel/Entity.h"
#include "zel/Watcher.h"

namespace Vantor {

// A watcher with children: switching it on or off, or marking it, reaches
// its children first.
template <class T, class Owner, class Self>
class ParentWatcher : public Zel::Watcher<T, Owner> {
 public:
  using Zel::Watcher<T, Owner>::Watcher;
  void hasNotificationActiveIs(bool on) override {
    static_cast<Self*>(this)->childrenActiveIs(on);
    Zel::Watcher<T, Owner>::hasNotificationActiveIs(on);
  }
  void zelDoZombieReactors(bool mark) override {
    if (mark == this->zombie()) return;
    static_cast<Self*>(this)->childrenZombieIs(mark);
    Zel::Watcher<T, Owner>::zelDoZombieReactors(mark);
  }
};

class AclStatusAllSm::ZelAclTypeConfig
    : public ParentWatcher<Acl::AclTypeConfig, AclStatusAllSm, ZelAclTypeConfig> {
 public:
  class ZelAclConfig;
  ZelAclTypeConfig(const Zel::PtrConst<Acl::AclTypeConfig>& typeConfig, AclStatusAllSm* sm);
  ~ZelAclTypeConfig() override;

  Acl::AclType type() const;
  void onAcl(const Zel::Name& name) override;
  void onAclzelImmediate() override { doSyncAcls(); }
  void doSyncAcls();
  void childrenActiveIs(bool on);
  void childrenZombieIs(bool mark);
  // The per-ACL watchers, filed under the ACL's name; a null ACL is refused.
  void aclConfigIs(const Zel::PtrConst<Acl::AclConfig>& acl);
  Zel::PtrConst<Acl::AclConfig> aclConfigDel(const Zel::Name& name);

 protected:
  void onNotifierIs() override { doSyncAcls(); }

 private:
  ChildWatchers<Zel::Name, ZelAclConfig, Acl::AclConfig> aclConfig_;
};

class AclStatusAllSm::ZelAclTypeConfig::ZelAclConfig
    : public Zel::Watcher<Acl::AclConfig, ZelAclTypeConfig> {
 public:
  ZelAclConfig(const Zel::PtrConst<Acl::AclConfig>& acl, ZelAclTypeConfig* owner);
  Zel::String8 fwkKey() const override { return name_; }
  void onCounterUpdateRequestTime() override;

 protected:
  void onNotifierIs() override { onCounterUpdateRequestTime(); }

 private:
  const Zel::Name name_;
};

class AclStatusAllSm::ZelStatusDpEntry
    : public ParentWatcher<Acl::StatusDp, AclStatusAllSm, ZelStatusDpEntry> {
 public:
  class ZelTypeStatusDp;
  ZelStatusDpEntry(const Zel::PtrConst<Acl::StatusDp>& status, const Zel::String8& name,
                   AclStatusAllSm* sm);
  ~ZelStatusDpEntry() override;

  const Zel::String8& name() const { return name_; }
  Zel::String8 fwkKey() const override { return name_; }
  void onStatus(const Acl::AclType& type) override;
  void onStatuszelImmediate() override { doSyncTypes(); }
  void doSyncTypes();
  void childrenActiveIs(bool on);
  void childrenZombieIs(bool mark);
  // The per-type watchers, filed under the type read from the status; a
  // null status is refused.
  void typeStatusDpIs(const Zel::PtrConst<Acl::AclTypeStatus>& typeStatus);
  Zel::PtrConst<Acl::AclTypeStatus> typeStatusDpDel(Acl::AclType type);
  ZelTypeStatusDp* zelTypeStatusDp(Acl::AclType type) const { return typeStatusDp_.find(type); }

  // One slot per combined capability, each forwarding to its handler.
#define VANTOR_CAPABILITY_SLOT(attr, Attr, handler, ...) \
  void on##Attr() override {                             \
    if (!zombie()) zel_handleStatusDpEntry_##attr();     \
  }                                                      \
  void zel_handleStatusDpEntry_##attr() {                \
    if (AclStatusAllSm* sm = owner()) sm->handler();     \
  }
  VANTOR_CAPABILITIES(VANTOR_CAPABILITY_SLOT)
#undef VANTOR_CAPABILITY_SLOT

 protected:
  void onNotifierIs() override;

 private:
  const Zel::String8 name_;
  ChildWatchers<Acl::AclType, ZelTypeStatusDp, Acl::AclTypeStatus> typeStatusDp_;
};

class AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp
    : public ParentWatcher<Acl::AclTypeStatus, ZelStatusDpEntry, ZelTypeStatusDp> {
 public:
  class ZelAclIntfDp;
  ZelTypeStatusDp(const Zel::PtrConst<Acl::AclTypeStatus>& typeStatus, ZelStatusDpEntry* owner);
  ~ZelTypeStatusDp() override;

  Acl::AclType type() const;
  void onIntf(const Acl::AclDirection& direction) override;
  void onIntfzelImmediate() override { doSyncDirections(); }
  void doSyncDirections();
  void childrenActiveIs(bool on);
  void childrenZombieIs(bool mark);
  // The per-direction watchers, filed under the binding's direction; a null
  // binding is refused.
  void aclIntfDpIs(const Zel::PtrConst<Acl::AclIntf>& aclIntf);
  Zel::PtrConst<Acl::AclIntf> aclIntfDpDel(Acl::AclDirection direction);
  size_t aclIntfDpSize() const { return aclIntfDp_.size(); }

 protected:
  void onNotifierIs() override { doSyncDirections(); }

 private:
  ChildWatchers<Acl::AclDirection, ZelAclIntfDp, Acl::AclIntf> aclIntfDp_;
};

class AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp::ZelAclIntfDp
    : public Zel::Watcher<Acl::AclIntf, ZelTypeStatusDp> {
 public:
  using Watcher::Watcher;
  void onIntf(const Mivo::IntfId& intfId) override;
};

class AclStatusAllSm::ZelStatusBase
    : public ParentWatcher<Acl::StatusBase, AclStatusAllSm, ZelStatusBase> {
 public:
  class ZelAclTypeStatus;
  ZelStatusBase(const Zel::PtrConst<Acl::StatusBase>& status, const StatusKey& key,
                AclStatusAllSm* sm);
  ~ZelStatusBase() override;

  const StatusKey& key() const { return key_; }
  void onStatus(const Acl::AclType& type) override;
  void onStatuszelImmediate() override { doSyncTypes(); }
  void doSyncTypes();
  void childrenActiveIs(bool on);
  void childrenZombieIs(bool mark);
  // The per-type watchers, filed under the type read from the status; a
  // null status is refused.
  void aclTypeStatusIs(const Zel::PtrConst<Acl::AclTypeStatus>& typeStatus);
  Zel::PtrConst<Acl::AclTypeStatus> aclTypeStatusDel(Acl::AclType type);
  size_t aclTypeStatusSize() const { return aclTypeStatus_.size(); }
  ZelAclTypeStatus* zelAclTypeStatus(Acl::AclType type) const { return aclTypeStatus_.find(type); }

 protected:
  void onNotifierIs() override { doSyncTypes(); }

 private:
  const StatusKey key_;
  ChildWatchers<Acl::AclType, ZelAclTypeStatus, Acl::AclTypeStatus> aclTypeStatus_;
};

class AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus
    : public ParentWatcher<Acl::AclTypeStatus, ZelStatusBase, ZelAclTypeStatus> {
 public:
  class ZelAclStatus;
  ZelAclTypeStatus(const Zel::PtrConst<Acl::AclTypeStatus>& typeStatus, ZelStatusBase* owner);
  ~ZelAclTypeStatus() override;

  Acl::AclType type() const;
  // The machine, while this watcher is attached to it.
  AclStatusAllSm* machine() const { return owner() ? owner()->owner() : nullptr; }
  void onAcl(const Zel::Name& name) override;
  void onAclzelImmediate() override { doSyncAcls(); }
  void doSyncAcls();
  void childrenActiveIs(bool on);
  void childrenZombieIs(bool mark);
  // The presence step of one of its ACLs, run by that ACL's watcher.
  void zel_handleAclStatus(const Zel::Name& name);
  // The per-ACL watchers, filed under the ACL's name; a null ACL is refused.
  void aclStatusIs(const Zel::PtrConst<Acl::AclStatus>& acl);
  Zel::PtrConst<Acl::AclStatus> aclStatusDel(const Zel::Name& name);
  ZelAclStatus* zelAclStatus(const Zel::Name& name) const { return aclStatus_.find(name); }

 protected:
  void onNotifierIs() override { doSyncAcls(); }

 private:
  ChildWatchers<Zel::Name, ZelAclStatus, Acl::AclStatus> aclStatus_;
};

class AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus
    : public Zel::Watcher<Acl::AclStatus, ZelAclTypeStatus> {
 public:
  ZelAclStatus(const Zel::PtrConst<Acl::AclStatus>& acl, ZelAclTypeStatus* owner);
  ~ZelAclStatus() override;

  Zel::String8 fwkKey() const override { return name_; }
  // The rule statuses last taken into account, per rule.
  Acl::RuleStatus lastReadStatus(const Acl::UniqueId& ruleId) const;
  void lastReadStatusIs(const Acl::UniqueId& ruleId, const Acl::RuleStatus& status);
  // The entry taken out; count 0 and time 0 when there was none.
  Acl::RuleStatus lastReadStatusDel(const Acl::UniqueId& ruleId);
  void lastReadStatusDelAll() { lastReadStatus_.clear(); }
  size_t lastReadStatusSize() const { return lastReadStatus_.size(); }

  void handleInitialized();
  void onRuleStatus(const Acl::UniqueId& ruleId) override;
  void onRuleStatuszelImmediate() override;
  void onCounterUpdateTime() override;
  void onCountersIncomplete() override;
  void zelDoZombieReactors(bool mark) override;

 protected:
  void onNotifierIs() override;

 private:
  AclStatusAllSm* machine() const { return owner() ? owner()->machine() : nullptr; }
  // Listed in the machine's index of the inputs holding its ACL while alive.
  void heldIs(bool held);
  const Zel::Name name_;
  bool held_ = false;
  Zel::HashMap<Acl::UniqueId, Acl::RuleStatus> lastReadStatus_;
};

}  // namespace Vantor

#pragma once
// The combined-status machine.
//
// Merges the ACL status of every data-plane status source (one Acl::StatusDp
// per entry of "cell/<n>/acl/status/dp") and of the control plane's own
// status ("statusCp", keyed (controlPlane, "cp")) into the combined status
// "acl/status/all" (`status`, the output):
//  - capability flags, limits and the TCP-flag mask from the data-plane
//    sources only (handle<Capability>, CapabilityTable.h);
//  - per ACL its presence (handleStatusChange), the rule counters as sums of
//    the increases each input reports, the latest rule time, the earliest
//    counter update time and the counters-incomplete flag (the counter
//    handlers);
//  - the interface bindings the data-plane sources report
//    (handleDpIntfStatus).
//
// What it watches (the watcher tree, AclStatusAllSmWatchers.h): the ACL
// configuration down to each configured ACL; the data-plane directory; each
// data-plane source taken in (its capabilities and bindings); each input
// (data-plane sources and the control plane) down to each ACL status, whose
// watcher keeps the rule counts last taken into account so that cumulative
// counters become deltas. A source present but not yet initialized waits in
// an AclStatusDpSm.
//
// What is taken in only when it changes: a source registered after start-up
// brings its ACLs, counts and bindings only as they change later; of its
// capabilities only the payload limits (handleDIMaxOffsets) and, from the
// directory handler, veskSupported are merged at once. A source that leaves
// keeps what it contributed (counts, bindings, capability values but
// veskSupported) in the output.
//
// Construction ends with the start-up sweep (handleInitialized), which takes
// in every input present and builds the output once. Created by the agent in
// its active-role start-up; runs on the activity loop's one thread.

#include <limits>
#include <optional>
#include <vector>

#include "acl/AclDirection.h"
#include "acl/AclStatus.h"
#include "acl/AclType.h"
#include "acl/Config.h"
#include "acl/RuleStatus.h"
#include "acl/UniqueId.h"
#include "mivo/IntfId.h"
#include "status/CapabilityTable.h"
#include "status/ChildWatchers.h"
#include "status/StatusKey.h"
#include "zel/Entity.h"
#include "zel/HashMap.h"
#include "zel/Ptr.h"
#include "zel/StateMachine.h"
#include "zel/Watcher.h"

namespace Acl {
class AclTypeStatus;
class Config;
class Status;
class StatusBase;
class StatusDp;
}  // namespace Acl
namespace Vantor {

class AclStatusDpSm;

#define VANTOR_ACLSTATUSALLSM_INPUTS(X)          \
  X(WATCHED, config, Config, Acl::Config)        \
  X(HANDLE, status, Status, Acl::Status)         \
  X(WATCHED, statusDpDir, StatusDpDir, Zel::Dir) \
  X(HANDLE, statusCp, StatusCp, Acl::Status)

class AclStatusAllSm : public Zel::StateMachine {
  ZEL_STATE_MACHINE(AclStatusAllSm, "Vantor::AclStatusAllSm", VANTOR_ACLSTATUSALLSM_INPUTS)
  ~AclStatusAllSm() override;

  bool initialized() const { return initialized_; }
  void initializedIs(bool initialized) { initialized_ = initialized; }

  // The start-up sweep and the directory handler.
  void handleInitialized();
  void handleStatus(const Zel::Name& name);

  // The capability handlers, one per combined attribute, and the rerun of
  // the six payload and deep-inspection ones.
#define VANTOR_CAPABILITY_HANDLER_DECL(attr, Attr, handler, ...) void handler();
  VANTOR_CAPABILITIES(VANTOR_CAPABILITY_HANDLER_DECL)
#undef VANTOR_CAPABILITY_HANDLER_DECL
  void handleDIMaxOffsets();

  // Presence and bindings.
  void handleStatusChange(Acl::AclType type, const Zel::Name& name);
  void handleDpIntfStatus(const Zel::String8& key, Acl::AclType type, Acl::AclDirection direction,
                          const Mivo::IntfId& intfName);
  // Counters.
  void handleCounterChange(const StatusKey& key, Acl::AclType type, const Zel::Name& aclName,
                           const Acl::UniqueId& ruleId, const Acl::RuleStatus& lastReadStatus);
  void handleCounterUpdateTime(Acl::AclType type, const Zel::Name& name);
  void handleCountersIncomplete(Acl::AclType type, const Zel::Name& name);

  // The single watchers: watch the object, re-point the watcher, or drop it
  // (null). Re-pointing the configuration watcher reconciles aclTypeConfig.
  void configIs(const Zel::Ptr<Acl::Config>& config);
  void statusDpDirIs(const Zel::Ptr<Zel::Dir>& dir);

  // The per-type configurations watched.
  Zel::PtrConst<Acl::AclTypeConfig> aclTypeConfig(Acl::AclType type) const;
  size_t aclTypeConfigSize() const { return aclTypeConfig_.size(); }
  void aclTypeConfigIs(const Zel::PtrConst<Acl::AclTypeConfig>& typeConfig);
  Zel::PtrConst<Acl::AclTypeConfig> aclTypeConfigDel(Acl::AclType type);
  void aclTypeConfigDelAll();

  // The data-plane sources taken in, by directory entry name; statusDpIs
  // also watches the source (statusDpEntry) and statusDpDel drops both.
  Zel::PtrConst<Acl::StatusDp> statusDp(const Zel::String8& name) const;
  size_t statusDpSize() const { return statusDp_.size(); }
  void statusDpIs(const Zel::String8& name, const Zel::PtrConst<Acl::StatusDp>& statusDp);
  Zel::PtrConst<Acl::StatusDp> statusDpDel(const Zel::String8& name);
  void statusDpDelAll();
  Zel::PtrConst<Acl::StatusDp> statusDpEntry(const Zel::String8& name) const;
  void statusDpEntryIs(const Zel::String8& name, const Zel::PtrConst<Acl::StatusDp>& statusDp);
  Zel::PtrConst<Acl::StatusDp> statusDpEntryDel(const Zel::String8& name);
  void statusDpEntryDelAll();

  // The inputs of the merge; combinedStatusIs also watches the input
  // (statusBase) and combinedStatusDel drops both, entry first.
  Zel::PtrConst<Acl::StatusBase> combinedStatus(const StatusKey& key) const;
  size_t combinedStatusSize() const { return combinedStatus_.size(); }
  void combinedStatusIs(const StatusKey& key, const Zel::PtrConst<Acl::StatusBase>& status);
  Zel::PtrConst<Acl::StatusBase> combinedStatusDel(const StatusKey& key);
  void combinedStatusDelAll();
  Zel::PtrConst<Acl::StatusBase> statusBase(const StatusKey& key) const;
  void statusBaseIs(const StatusKey& key, const Zel::PtrConst<Acl::StatusBase>& status);
  Zel::PtrConst<Acl::StatusBase> statusBaseDel(const StatusKey& key);
  void statusBaseDelAll();

  // The sources waiting for their `initialized` flag, by the status's name.
  // statusDpSmIs returns the machine made with the same status and owner and
  // raises name-in-use for one made with others.
  Zel::Ptr<AclStatusDpSm> statusDpSm(const Zel::Name& name) const;
  size_t statusDpSmSize() const { return statusDpSm_.size(); }
  Zel::Ptr<AclStatusDpSm> statusDpSmIs(const Zel::Ptr<Acl::StatusDp>& statusDp,
                                       AclStatusAllSm* statusAllSm);
  Zel::Ptr<AclStatusDpSm> statusDpSmDel(const Zel::Name& name);
  void statusDpSmDelAll();

  // The watchers of the inputs (AclStatusAllSmWatchers.h), for the named
  // mutators of their own children; null when there is none.
  class ZelAclTypeConfig;
  class ZelStatusDpEntry;
  class ZelStatusBase;
  ZelStatusDpEntry* zelStatusDpEntry(const Zel::String8& name) const {
    return statusDpEntry_.find(name);
  }
  ZelStatusBase* zelStatusBase(const StatusKey& key) const { return statusBase_.find(key); }
  ZelAclTypeConfig* zelAclTypeConfig(Acl::AclType type) const { return aclTypeConfig_.find(type); }

  // The six collections read by name, after the inputs: each member is the
  // object held or watched under its key.
  static void zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs);

 protected:
  void onNotificationActiveIs(bool on) override;
  void onZombieIs(bool mark) override;

 private:
  AclStatusAllSm() = default;

  enum class CapabilityRule { And, Or, Min, MinShown, Mask };
  // The per-ACL input watchers alive, by (type, ACL name): the inputs whose
  // counters the merge of one rule walks, without a lookup of the ACL in
  // each input. Each entry holds the watchers by their input's key and, per
  // rule merged so far, the latest rule time among them with the watcher it
  // came from, so that an update reads one time instead of every holder's.
  //
  // The latest time follows every rule notification of a holder: it rises
  // with a later time, and is taken again from every holder when the holder
  // it came from goes back, leaves, or is pointed at another ACL status. A
  // new holder is folded into the times kept; a lone holder keeps none.
  using AclWatcher = Acl::AclStatus::NotifieeConst;
  struct LatestTime {
    double time;
    const AclWatcher* from;
  };
  struct AclHolders {
    Zel::HashMap<StatusKey, const AclWatcher*> byKey;
    Zel::HashMap<Acl::UniqueId, LatestTime> latest;
  };
  struct AclKey {
    Acl::AclType type;
    Zel::Name name;
    friend bool operator==(const AclKey&, const AclKey&) = default;
  };
  struct AclKeyHash {
    size_t operator()(const AclKey& k) const noexcept {
      return k.name.hash() ^ static_cast<uint32_t>(k.type);
    }
  };
  void holderIs(Acl::AclType type, const Zel::Name& name, const StatusKey& key,
                const AclWatcher* watcher);
  void holderDel(Acl::AclType type, const Zel::Name& name, const StatusKey& key,
                 const AclWatcher* watcher);
  // The holder now watches another ACL status, or its rules changed all at
  // once: the latest times of the ACL are taken again when next needed.
  void holderChanged(Acl::AclType type, const Zel::Name& name);
  // The latest time of ruleId among the holders, after `from`'s rule time
  // became t.
  static double latestRuleTime(AclHolders& holders, const Acl::UniqueId& ruleId,
                               const AclWatcher* from, double t);
  // The earliest counter update time over the holders, and whether one gave
  // it (infinity and NaN give none).
  struct UpdateTime {
    double time = std::numeric_limits<double>::infinity();
    bool found = false;
    void fold(double t) {
      if (time > t) {
        time = t;
        found = true;
      }
    }
  };
  // The two handlers with their value already combined over the holders:
  // the trace and the write. The counter handler's body. Each takes the
  // output's status of the ACL when the caller has it (the start-up sweep,
  // which visits every ACL of every source): the output's ACLs are a tree,
  // and a search of it per write is what grows fastest with the ACLs.
  void handleCounterUpdateTime(Acl::AclType type, const Zel::Name& name, const UpdateTime& earliest,
                               Acl::AclStatus* outAcl = nullptr);
  void handleCountersIncomplete(Acl::AclType type, const Zel::Name& name, bool incomplete,
                                Acl::AclStatus* outAcl = nullptr);
  void doCounterChange(const StatusKey& key, Acl::AclType type, const Zel::Name& aclName,
                       const Acl::UniqueId& ruleId, const Acl::RuleStatus& lastReadStatus,
                       Acl::AclStatus* outAcl);
  bool countersIncomplete(Acl::AclType type, const Zel::Name& name) const;
  // What the start-up sweep keeps of each ACL while it visits the sources
  // one after the other: the earliest update time of the sources so far,
  // the output's status of the ACL (found once, not searched for at each
  // source) and the combined counters-incomplete flag once known.
  struct SweepAcl {
    UpdateTime earliest;
    Zel::Ptr<Acl::AclStatus> outAcl;
    std::optional<bool> incomplete;
  };
  using SweepAcls = Zel::HashMap<AclKey, SweepAcl, AclKeyHash>;

  struct Capability;
  static const Capability kCapabilities[];
  void doCombineCapability(const Capability& capability);
  // The output's per-type status, created when missing.
  Zel::Ptr<Acl::AclTypeStatus> outputTypeStatus(Acl::AclType type) const;
  // Takes in one ready source at start-up; `acls` carries each ACL's
  // update time over the sources taken in so far.
  void doSweepSource(const Zel::String8& name, const Zel::Ptr<Acl::StatusDp>& status,
                     SweepAcls& acls);
  // Watches the per-type configurations of cfg, and only those.
  void doSyncAclTypeConfig(const Acl::Config* cfg);

  // The configuration: keeps aclTypeConfig in line with its per-type
  // configurations.
  class ZelConfig : public Zel::Watcher<Acl::Config, AclStatusAllSm> {
   public:
    ZelConfig(const Zel::Ptr<Acl::Config>& config, AclStatusAllSm* sm);
    void onConfig(const Acl::AclType& type) override;
    void onConfigzelImmediate() override;

   protected:
    void onNotifierIs() override;
  };
  // The data-plane directory: handleStatus for each entry that changes.
  class ZelStatusDpDir : public Zel::Watcher<Zel::Dir, AclStatusAllSm> {
   public:
    using Watcher::Watcher;
    void onEntityPtr(const Zel::Name& name) override {
      if (AclStatusAllSm* sm = liveOwner()) sm->handleStatus(name);
    }
  };

  bool initialized_ = false;
  Zel::HashMap<Zel::String8, Zel::PtrConst<Acl::StatusDp>> statusDp_;
  ChildWatchers<Zel::String8, ZelStatusDpEntry, Acl::StatusDp> statusDpEntry_;
  Zel::HashMap<StatusKey, Zel::PtrConst<Acl::StatusBase>> combinedStatus_;
  ChildWatchers<Acl::AclType, ZelAclTypeConfig, Acl::AclTypeConfig> aclTypeConfig_;
  ChildWatchers<StatusKey, ZelStatusBase, Acl::StatusBase> statusBase_;
  Zel::HashMap<Zel::Name, Zel::Ptr<AclStatusDpSm>> statusDpSm_;
  Zel::HashMap<AclKey, AclHolders, AclKeyHash> holders_;
};

// The exported factory: the same as AclStatusAllSmIs.
Zel::Ptr<AclStatusAllSm> aclStatusAllSmFactory(const Zel::Ptr<Acl::Config>& config,
                                               const Zel::Ptr<Acl::Status>& status,
                                               const Zel::Ptr<Zel::Dir>& statusDpDir,
                                               const Zel::Ptr<Acl::Status>& statusCp);

}  // namespace Vantor

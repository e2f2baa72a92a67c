/*
 * Mirrors the configuration and status inputs as a tree of watchers and turns their notifications
 * into calls on the owning AclStatusAllSm. Parent watchers file their children by name, type or
 * direction; a sync fills that set at construction or re-pointing, and keyed notifications then
 * adjust it one entry at a time. A notification carries only a key, so handlers read the present
 * value from the watched object and add or drop the child to match. Leaves reach the machine
 * through their chain of owners, any link of which can be gone, hence the null tests. Calls into
 * the machine can retire the calling watcher, so state is read again after them.
 */
#include "status/AclStatusAllSmWatchers.h"

#include <optional>

#include "model/Trace.h"

namespace Vantor {

namespace {
constexpr const char* kTraceSource = "Vantor";

// The type of the per-type object a watcher watches; ip when none.
template <class W>
Acl::AclType watchedType(const W& w) {
  auto watched = w.notifier();
  // A watcher without a watched object still gets an answer here, so a result of ip does not prove
  // that an ip object is being watched.
  return watched ? watched->type() : Acl::ip();
}
}  // namespace

// ---- configuration -----------------------------------------------------------

AclStatusAllSm::ZelConfig::ZelConfig(const Zel::Ptr<Acl::Config>& config, AclStatusAllSm* sm)
    : Watcher(config, sm) {
  // Types the configuration already holds raise no onConfig for a new watcher, so they are taken
  // over here.
  sm->doSyncAclTypeConfig(config.ptr());
}

void AclStatusAllSm::ZelConfig::onConfig(const Acl::AclType& type) {
  AclStatusAllSm* sm = owner();
  if (!sm || !notifier()) return;
  // The notification does not say whether the type was added, changed or removed. Looking it up
  // decides: an object found is handed to the machine, and nothing found means the type has left.
  if (Zel::Ptr<Acl::AclTypeConfig> typeConfig = notifier()->config(type)) {
    sm->aclTypeConfigIs(typeConfig);
  } else {
    sm->aclTypeConfigDel(type);
  }
}

void AclStatusAllSm::ZelConfig::onConfigzelImmediate() {
  // No key comes with this notification, so the whole set of types is synced instead of a single
  // one.
  if (AclStatusAllSm* sm = owner()) sm->doSyncAclTypeConfig(notifier().ptr());
}

void AclStatusAllSm::ZelConfig::onNotifierIs() { owner()->doSyncAclTypeConfig(notifier().ptr()); }

AclStatusAllSm::ZelAclTypeConfig::ZelAclTypeConfig(
    const Zel::PtrConst<Acl::AclTypeConfig>& typeConfig, AclStatusAllSm* sm)
    : ParentWatcher(Zel::constCast(typeConfig), sm) {
  // ACLs already present get their watchers without a handleStatusChange call; the presence step
  // belongs to onAcl, which runs for later changes.
  doSyncAcls();
}

// Defaulted here because ZelAclConfig, which aclConfig_ holds, is only declared inside the class
// body and is complete by this point.
AclStatusAllSm::ZelAclTypeConfig::~ZelAclTypeConfig() = default;

Acl::AclType AclStatusAllSm::ZelAclTypeConfig::type() const { return watchedType(*this); }

void AclStatusAllSm::ZelAclTypeConfig::aclConfigIs(const Zel::PtrConst<Acl::AclConfig>& acl) {
  if (!acl) {
    Zel::throwNullArgument("aclConfig", "Vantor::AclStatusAllSm::ZelAclTypeConfig::aclConfig");
  }
  // The collection receives a factory instead of a finished watcher, so it decides whether one has
  // to be built. This watcher's own mark goes along, which lets a child match its parent's state.
  aclConfig_.is(acl->name(), acl, zombie(), [&] { return Zel::make<ZelAclConfig>(acl, this); });
}

Zel::PtrConst<Acl::AclConfig> AclStatusAllSm::ZelAclTypeConfig::aclConfigDel(
    const Zel::Name& name) {
  return aclConfig_.del(name);
}

void AclStatusAllSm::ZelAclTypeConfig::onAcl(const Zel::Name& name) {
  // The machine hears of the change before the child set is touched: for a removed ACL the old
  // ZelAclConfig is still filed at this moment, for a new one none exists yet. A marked watcher
  // reports nothing but still updates its children below.
  if (!zombie() && owner()) owner()->handleStatusChange(type(), name);
  Zel::PtrConst<Acl::AclConfig> acl = notifier() ? notifier()->acl(name) : nullptr;
  if (acl) {
    aclConfigIs(acl);
  } else {
    aclConfig_.del(name);
  }
}

void AclStatusAllSm::ZelAclTypeConfig::doSyncAcls() {
  // Without a watched object there is no map to compare with, so the existing children stay as
  // they are; they are not cleared.
  if (!notifier()) return;
  aclConfig_.reconcile(notifier()->aclMap(), zombie(), [&](const Zel::Ptr<Acl::AclConfig>& acl) {
    return Zel::make<ZelAclConfig>(acl, this);
  });
}

void AclStatusAllSm::ZelAclTypeConfig::childrenActiveIs(bool on) { aclConfig_.activeIs(on); }
void AclStatusAllSm::ZelAclTypeConfig::childrenZombieIs(bool mark) { aclConfig_.zombieIs(mark); }

// The name is copied once and is const, so it can still be used as key after the ACL object is
// detached, and re-pointing the watcher does not change it.
AclStatusAllSm::ZelAclTypeConfig::ZelAclConfig::ZelAclConfig(
    const Zel::PtrConst<Acl::AclConfig>& acl, ZelAclTypeConfig* owner)
    : Watcher(Zel::constCast(acl), owner), name_(acl->name()) {}

void AclStatusAllSm::ZelAclTypeConfig::ZelAclConfig::onCounterUpdateRequestTime() {
  // Both links are tested, because the per-type watcher can outlast its own tie to the machine.
  ZelAclTypeConfig* parent = liveOwner();
  if (!parent || !parent->owner()) return;
  parent->owner()->handleCounterUpdateTime(parent->type(), name_);
}

// ---- data-plane sources --------------------------------------------------------

AclStatusAllSm::ZelStatusDpEntry::ZelStatusDpEntry(const Zel::PtrConst<Acl::StatusDp>& status,
                                                   const Zel::String8& name, AclStatusAllSm* sm)
    : ParentWatcher(Zel::constCast(status), sm), name_(name) {
  // Runs before the per-type watchers exist. It is the only capability handler called for a new
  // source here; the full replay happens in onNotifierIs, when an existing watcher is pointed at
  // another status.
  sm->handleDIMaxOffsets();
  doSyncTypes();
}

AclStatusAllSm::ZelStatusDpEntry::~ZelStatusDpEntry() = default;

void AclStatusAllSm::ZelStatusDpEntry::onStatus(const Acl::AclType& type) {
  Zel::PtrConst<Acl::AclTypeStatus> typeStatus = notifier() ? notifier()->status(type) : nullptr;
  // If the source no longer has a status for this type, its watcher goes, and the per-direction
  // watchers below it go too.
  if (!typeStatus) {
    typeStatusDp_.del(type);
    return;
  }
  typeStatusDpIs(typeStatus);
}

void AclStatusAllSm::ZelStatusDpEntry::typeStatusDpIs(
    const Zel::PtrConst<Acl::AclTypeStatus>& typeStatus) {
  if (!typeStatus) {
    Zel::throwNullArgument("typeStatusDp",
                           "Vantor::AclStatusAllSm::ZelStatusDpEntry::typeStatusDp");
  }
  // The key is read from the status itself, so a status cannot be filed under a type other than
  // its own.
  typeStatusDp_.is(typeStatus->type(), typeStatus, zombie(),
                   [&] { return Zel::make<ZelTypeStatusDp>(typeStatus, this); });
}

Zel::PtrConst<Acl::AclTypeStatus> AclStatusAllSm::ZelStatusDpEntry::typeStatusDpDel(
    Acl::AclType type) {
  return typeStatusDp_.del(type);
}

void AclStatusAllSm::ZelStatusDpEntry::doSyncTypes() {
  if (!notifier()) return;
  typeStatusDp_.reconcile(notifier()->statusMap(), zombie(),
                          [&](const Zel::Ptr<Acl::AclTypeStatus>& typeStatus) {
                            return Zel::make<ZelTypeStatusDp>(typeStatus, this);
                          });
}

void AclStatusAllSm::ZelStatusDpEntry::childrenActiveIs(bool on) { typeStatusDp_.activeIs(on); }
void AclStatusAllSm::ZelStatusDpEntry::childrenZombieIs(bool mark) { typeStatusDp_.zombieIs(mark); }

void AclStatusAllSm::ZelStatusDpEntry::onNotifierIs() {
  // Children are brought in line first, so the handlers replayed below run with per-type watchers
  // that already match the new status.
  doSyncTypes();
  // Every capability once, in the replay order, over all the sources; the
  // watcher may be retired by a handler on the way.
#define VANTOR_REPLAY(attr) \
  if (zombie()) return;     \
  zel_handleStatusDpEntry_##attr();
  // Each line expands to a test and a call. If the third handler marks this watcher, the fourth
  // line returns and the other 47 capabilities are left out. The list is written by hand: a slot
  // added to VANTOR_CAPABILITIES needs a line here as well, or its handler will not run when a
  // source is re-pointed.
  VANTOR_REPLAY(dpAclSupported)
  VANTOR_REPLAY(dpAclLoggingSupported)
  VANTOR_REPLAY(dpAclCountersSupported)
  VANTOR_REPLAY(dpRouterAclSupported)
  VANTOR_REPLAY(dpIp6AclSupported)
  VANTOR_REPLAY(dpIp6EgressAclSupported)
  VANTOR_REPLAY(dpMacAclSupported)
  VANTOR_REPLAY(dpMacEgressAclSupported)
  VANTOR_REPLAY(dpIpEgressAclSupported)
  VANTOR_REPLAY(dpRouterEgressAclSupported)
  VANTOR_REPLAY(dpIp6RouterEgressAclSupported)
  VANTOR_REPLAY(dpSubIntfAclSupported)
  VANTOR_REPLAY(dpAclHopLimitSupported)
  VANTOR_REPLAY(dscpFilterSupported)
  VANTOR_REPLAY(dpAclDscpSupported)
  VANTOR_REPLAY(ecnFilterSupported)
  VANTOR_REPLAY(dpAclEcnSupported)
  VANTOR_REPLAY(dpAclIpLenMatchSupported)
  VANTOR_REPLAY(allowIpLenFilter)
  VANTOR_REPLAY(dpAclTcSupported)
  VANTOR_REPLAY(dpRouterAclLoggingSupported)
  VANTOR_REPLAY(dpAclVlanSupported)
  VANTOR_REPLAY(vlanSupported)
  VANTOR_REPLAY(dpAclInnerVlanSupported)
  VANTOR_REPLAY(dpAclInnerIpSupported)
  VANTOR_REPLAY(dpAclInnerIp6Supported)
  VANTOR_REPLAY(dpPermitDuringAclUpdate)
  VANTOR_REPLAY(dpRouterAclExcludeMlagPeerLink)
  VANTOR_REPLAY(dpAclNvgreSupported)
  VANTOR_REPLAY(dpAclSctpSupported)
  VANTOR_REPLAY(dpAclGreSupported)
  VANTOR_REPLAY(dpAclVxlanSupported)
  VANTOR_REPLAY(dpAclGtpSupported)
  VANTOR_REPLAY(dpAclMplsSupported)
  VANTOR_REPLAY(dpAclMplsOverGreSupported)
  VANTOR_REPLAY(dpAclPayloadSupported)
  VANTOR_REPLAY(dpAclUserL4Supported)
  VANTOR_REPLAY(dpAclPayloadMaxL2Index)
  VANTOR_REPLAY(dpAclPayloadMaxL4Index)
  VANTOR_REPLAY(dpAclDIParsingSupported)
  VANTOR_REPLAY(dpAclDeepInspMaxL2Skip)
  VANTOR_REPLAY(dpAclDeepInspMaxL4Skip)
  VANTOR_REPLAY(dpAclPayloadL2RequiresProto)
  VANTOR_REPLAY(dpAclPayloadL4HeaderEndReducesOffsets)
  VANTOR_REPLAY(dpIngressRaclSharingSupported)
  VANTOR_REPLAY(dpEgressRaclSharingSupported)
  VANTOR_REPLAY(dpConfigurableImplicitIcmp6Rules)
  VANTOR_REPLAY(dpAclNonContiguousIpMaskSupported)
  VANTOR_REPLAY(veskSupported)
  VANTOR_REPLAY(dpAclTcpFlagSupported)
#undef VANTOR_REPLAY
}

AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp::ZelTypeStatusDp(
    const Zel::PtrConst<Acl::AclTypeStatus>& typeStatus, ZelStatusDpEntry* owner)
    : ParentWatcher(Zel::constCast(typeStatus), owner) {
  // Bindings already present get watchers, but handleDpIntfStatus is not called for the interfaces
  // they hold; it runs on later onIntf notifications.
  doSyncDirections();
}

AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp::~ZelTypeStatusDp() = default;

Acl::AclType AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp::type() const {
  return watchedType(*this);
}

void AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp::onIntf(const Acl::AclDirection& direction) {
  // A null notifier is treated like a missing binding: either way the watcher of that direction is
  // dropped.
  Zel::PtrConst<Acl::AclIntf> intf = notifier() ? notifier()->intf(direction) : nullptr;
  if (!intf) {
    aclIntfDp_.del(direction);
    return;
  }
  aclIntfDpIs(intf);
}

void AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp::aclIntfDpIs(
    const Zel::PtrConst<Acl::AclIntf>& aclIntf) {
  if (!aclIntf) {
    Zel::throwNullArgument("aclIntfDp",
                           "Vantor::AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp::aclIntfDp");
  }
  aclIntfDp_.is(aclIntf->direction(), aclIntf, zombie(),
                [&] { return Zel::make<ZelAclIntfDp>(Zel::constCast(aclIntf), this); });
}

Zel::PtrConst<Acl::AclIntf> AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp::aclIntfDpDel(
    Acl::AclDirection direction) {
  return aclIntfDp_.del(direction);
}

void AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp::doSyncDirections() {
  if (!notifier()) return;
  aclIntfDp_.reconcile(notifier()->intfMap(), zombie(), [&](const Zel::Ptr<Acl::AclIntf>& intf) {
    return Zel::make<ZelAclIntfDp>(intf, this);
  });
}

void AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp::childrenActiveIs(bool on) {
  aclIntfDp_.activeIs(on);
}
void AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp::childrenZombieIs(bool mark) {
  aclIntfDp_.zombieIs(mark);
}

void AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp::ZelAclIntfDp::onIntf(
    const Mivo::IntfId& intfId) {
  // The way up has three steps: binding to type, type to source entry, entry to machine. Each step
  // is null if the one before it is, so the single test of sm below covers them all.
  ZelTypeStatusDp* typeWatcher = liveOwner();
  ZelStatusDpEntry* entry = typeWatcher ? typeWatcher->owner() : nullptr;
  AclStatusAllSm* sm = entry ? entry->owner() : nullptr;
  if (!sm || !notifier()) return;
  // The interface alone would be ambiguous, since the same one may be bound under several sources,
  // types and directions; the four arguments together name one binding.
  sm->handleDpIntfStatus(entry->name(), typeWatcher->type(), notifier()->direction(), intfId);
}

// ---- inputs ----------------------------------------------------------------------

AclStatusAllSm::ZelStatusBase::ZelStatusBase(const Zel::PtrConst<Acl::StatusBase>& status,
                                             const StatusKey& key, AclStatusAllSm* sm)
    : ParentWatcher(Zel::constCast(status), sm), key_(key) {
  // Building the type watchers also builds the ACL watchers beneath them, and those read key()
  // while listing themselves with the machine. key_ must therefore be set in the initializer list,
  // before this call.
  doSyncTypes();
}

AclStatusAllSm::ZelStatusBase::~ZelStatusBase() = default;

void AclStatusAllSm::ZelStatusBase::onStatus(const Acl::AclType& type) {
  Zel::PtrConst<Acl::AclTypeStatus> typeStatus = notifier() ? notifier()->status(type) : nullptr;
  // Dropping the type watcher also drops its ACL watchers, whose destructors take them out of the
  // machine's holder index.
  if (!typeStatus) {
    aclTypeStatus_.del(type);
    return;
  }
  aclTypeStatusIs(typeStatus);
}

void AclStatusAllSm::ZelStatusBase::aclTypeStatusIs(
    const Zel::PtrConst<Acl::AclTypeStatus>& typeStatus) {
  if (!typeStatus) {
    Zel::throwNullArgument("aclTypeStatus", "Vantor::AclStatusAllSm::ZelStatusBase::aclTypeStatus");
  }
  aclTypeStatus_.is(typeStatus->type(), typeStatus, zombie(),
                    [&] { return Zel::make<ZelAclTypeStatus>(typeStatus, this); });
}

Zel::PtrConst<Acl::AclTypeStatus> AclStatusAllSm::ZelStatusBase::aclTypeStatusDel(
    Acl::AclType type) {
  return aclTypeStatus_.del(type);
}

void AclStatusAllSm::ZelStatusBase::doSyncTypes() {
  if (!notifier()) return;
  aclTypeStatus_.reconcile(notifier()->statusMap(), zombie(),
                           [&](const Zel::Ptr<Acl::AclTypeStatus>& typeStatus) {
                             return Zel::make<ZelAclTypeStatus>(typeStatus, this);
                           });
}

void AclStatusAllSm::ZelStatusBase::childrenActiveIs(bool on) { aclTypeStatus_.activeIs(on); }
// ParentWatcher calls this before setting this input's own mark, so the ACL watchers leave the
// holder index and run their presence step while the input above them is still unmarked.
void AclStatusAllSm::ZelStatusBase::childrenZombieIs(bool mark) { aclTypeStatus_.zombieIs(mark); }

AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclTypeStatus(
    const Zel::PtrConst<Acl::AclTypeStatus>& typeStatus, ZelStatusBase* owner)
    : ParentWatcher(Zel::constCast(typeStatus), owner) {
  // New ACL watchers call machine() from their constructors, which walks through this object's
  // owner. That works here because the base class was given the owner before this body runs.
  doSyncAcls();
}

AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::~ZelAclTypeStatus() = default;

Acl::AclType AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::type() const {
  return watchedType(*this);
}

void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::aclStatusIs(
    const Zel::PtrConst<Acl::AclStatus>& acl) {
  if (!acl) {
    Zel::throwNullArgument("aclStatus",
                           "Vantor::AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::aclStatus");
  }
  aclStatus_.is(acl->name(), acl, zombie(), [&] { return Zel::make<ZelAclStatus>(acl, this); });
}

Zel::PtrConst<Acl::AclStatus> AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::aclStatusDel(
    const Zel::Name& name) {
  return aclStatus_.del(name);
}

void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::onAcl(const Zel::Name& name) {
  // The presence step sees an ACL being added before its watcher exists and
  // one being removed while its watcher still does.
  if (!zombie()) {
    if (AclStatusAllSm* sm = machine()) sm->handleStatusChange(type(), name);
  }
  // Looked up only after handleStatusChange has returned, so the child set follows what the status
  // holds by then.
  Zel::PtrConst<Acl::AclStatus> acl = notifier() ? notifier()->acl(name) : nullptr;
  if (acl) {
    aclStatusIs(acl);
  } else {
    aclStatus_.del(name);
  }
}

void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::doSyncAcls() {
  if (!notifier()) return;
  aclStatus_.reconcile(notifier()->aclMap(), zombie(), [&](const Zel::Ptr<Acl::AclStatus>& acl) {
    return Zel::make<ZelAclStatus>(acl, this);
  });
}

void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::childrenActiveIs(bool on) {
  aclStatus_.activeIs(on);
}
void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::childrenZombieIs(bool mark) {
  aclStatus_.zombieIs(mark);
}

// Unlike onAcl, this does not test zombie(): it is called while an ACL's watcher is being marked
// or unmarked, and that change has to be reported in either direction.
void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::zel_handleAclStatus(const Zel::Name& name) {
  if (AclStatusAllSm* sm = machine()) sm->handleStatusChange(type(), name);
}

AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus::ZelAclStatus(
    const Zel::PtrConst<Acl::AclStatus>& acl, ZelAclTypeStatus* owner)
    : Watcher(Zel::constCast(acl), owner), name_(acl->name()) {
  // The baseline is filled before the watcher is listed, so the machine's index does not point to
  // a watcher whose last-read table is still empty.
  handleInitialized();
  heldIs(true);
}

// The index stores this object's plain address, so the entry has to go before the object does. If
// marking already removed it, the call does nothing.
AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus::~ZelAclStatus() { heldIs(false); }

void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus::heldIs(bool held) {
  // Keeps adding and removing paired: after zelDoZombieReactors(true) has cleared held_, the
  // destructor's second request stops here and the index is not asked to remove the entry twice.
  if (held == held_) return;
  AclStatusAllSm* sm = machine();
  if (!sm) {
    held_ = false;  // the machine is gone, and its index with it
    return;
  }
  // Set before the index is called, so a nested request for the same value returns at the test
  // above.
  held_ = held;
  if (held) {
    sm->holderIs(owner()->type(), name_, owner()->owner()->key(), this);
  } else {
    sm->holderDel(owner()->type(), name_, owner()->owner()->key(), this);
  }
}

void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus::handleInitialized() {
  ACL_TRACE_SIG(8,
                "void Vantor::AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus::"
                "handleInitialized()");
  // The counts the input holds now are the baseline of later increases.
  for (const auto& [ruleId, status] : notifier()->ruleStatusMap()) {
    // A rule standing at 100 now and at 130 on its next notification is reported with 100 as its
    // previous count, so only 30 is new. Without this seeding the previous count would be 0 and
    // the old 100 would be counted as an increase.
    lastReadStatusIs(ruleId, status);
  }
}

Acl::RuleStatus AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus::lastReadStatus(
    const Acl::UniqueId& ruleId) const {
  const Acl::RuleStatus* last = lastReadStatus_.lookup(ruleId);
  // A rule not read before yields count 0 and time 0, so one that first appears with count 40 is
  // new in full.
  return last ? *last : Acl::RuleStatus();
}

void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus::lastReadStatusIs(
    const Acl::UniqueId& ruleId, const Acl::RuleStatus& status) {
  lastReadStatus_.insert_or_assign(ruleId, status);
}

Acl::RuleStatus AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus::lastReadStatusDel(
    const Acl::UniqueId& ruleId) {
  std::optional<Acl::RuleStatus> old = lastReadStatus_.erase(ruleId);
  return old ? *old : Acl::RuleStatus();
}

void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus::onRuleStatus(
    const Acl::UniqueId& ruleId) {
  AclStatusAllSm* sm = zombie() ? nullptr : machine();
  if (!sm || !notifier()) return;
  // The previous status is passed by value from the table, which is updated only after the merge;
  // updating it first would make the old and new counts equal and hide the increase.
  sm->handleCounterChange(owner()->owner()->key(), owner()->type(), name_, ruleId,
                          lastReadStatus(ruleId));
  // Whatever the merge did (a counter that went back, a rule that left):
  // what the input holds now is the next baseline.
  if (notifier()) lastReadStatusIs(ruleId, notifier()->ruleStatus(ruleId));
}

void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus::onCounterUpdateTime() {
  AclStatusAllSm* sm = zombie() ? nullptr : machine();
  // Ends in the same machine handler as the configuration side's request time. Only type and ACL
  // name are passed, not which input changed.
  if (sm) sm->handleCounterUpdateTime(owner()->type(), name_);
}

void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus::onCountersIncomplete() {
  AclStatusAllSm* sm = zombie() ? nullptr : machine();
  if (sm) sm->handleCountersIncomplete(owner()->type(), name_);
}

void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus::onRuleStatuszelImmediate() {
  // Rules changed without one notification each: the merge's latest times
  // no longer follow them.
  if (AclStatusAllSm* sm = held_ ? machine() : nullptr) sm->holderChanged(owner()->type(), name_);
}

void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus::onNotifierIs() {
  onRuleStatuszelImmediate();
  onCounterUpdateTime();
  if (!zombie()) onCountersIncomplete();
}

void AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus::zelDoZombieReactors(bool mark) {
  // Repeating the present mark must do nothing; otherwise the presence step would run again
  // without any change.
  if (mark == zombie()) return;
  if (notifier()) hasNotificationActiveIs(!mark);
  // Leaves the index before the presence step below. With two inputs holding an ACL and one being
  // retired, the index lists just the other when handleStatusChange runs. On unmarking, the
  // watcher is listed again before that step.
  heldIs(!mark);
  // The ACL's watcher going (or coming back) is a presence change.
  if (ZelAclTypeStatus* parent = owner()) parent->zel_handleAclStatus(name_);
  // Set last, so code reached from the presence step still sees the old mark. The base class
  // version is not called; this override does the whole change itself.
  zombieIs(mark);
}

}  // namespace Vantor

/*
 * Keeps the inputs of the combined ACL status registered and watched, and drives the full merge at
 * start-up. A ready data-plane source goes into two maps, statusDp_ and combinedStatus_, each with
 * a matching collection of watchers; a source that is not ready goes to statusDpSm_ until it is.
 * handleInitialized must run first: it registers the sources, carries per-ACL results from one
 * source to the next in a local map, then adds the control plane and runs the capability handlers.
 * After that, handleStatus applies each directory change to the same maps.
 */
#include "status/AclStatusAllSm.h"

#include "model/Trace.h"
#include "status/AclStatusAllSmWatchers.h"
#include "status/AclStatusDpSm.h"

namespace Vantor {

namespace {
constexpr const char* kTraceSource = "Vantor";
}  // namespace

// Expands the same input list as the class declaration, so an input is added or removed in the
// list and both places follow.
ZEL_STATE_MACHINE_DEFS(AclStatusAllSm, VANTOR_ACLSTATUSALLSM_INPUTS);

AclStatusAllSm::~AclStatusAllSm() {
  // Children are shut down while the members they may call back into still exist. The two single
  // watchers are reference counted and could outlive this object, so their owner pointer is
  // cleared rather than relying on their release.
  statusDpSmDelAll();
  statusBase_.detachAll();
  statusDpEntry_.detachAll();
  aclTypeConfig_.detachAll();
  if (config_) config_->ownerIs(nullptr);
  if (statusDpDir_) statusDpDir_->ownerIs(nullptr);
}

// The child collections are not in the input list, so they are switched by hand. A new collection
// of watchers needs a line here, in onZombieIs and in the destructor.
void AclStatusAllSm::onNotificationActiveIs(bool on) {
  aclTypeConfig_.activeIs(on);
  statusDpEntry_.activeIs(on);
  statusBase_.activeIs(on);
  for (auto& [name, sm] : statusDpSm_) sm->hasNotificationActiveIs(on);
}

void AclStatusAllSm::onZombieIs(bool mark) {
  aclTypeConfig_.zombieIs(mark);
  statusDpEntry_.zombieIs(mark);
  statusBase_.zombieIs(mark);
  for (auto& [name, sm] : statusDpSm_) sm->zelDoZombieReactors(mark);
}

// ---- single watchers -------------------------------------------------------------

template <class W, class T>
static void singleWatcherIs(Zel::WatcherSlot<W>& slot, const Zel::Ptr<T>& object,
                            AclStatusAllSm* sm, bool zombie) {
  // The current zombie mark goes along with the object, and the lambda leaves it to the slot to
  // decide whether a new watcher has to be made.
  Zel::watcherSlotIs(slot, object, zombie, [&] { return Zel::make<W>(object, sm); });
}

void AclStatusAllSm::configIs(const Zel::Ptr<Acl::Config>& config) {
  singleWatcherIs(config_, config, this, zombie());
  // Without a configuration watcher nothing would retire the per-type watchers any more, so they
  // go with it.
  if (!config_) aclTypeConfigDelAll();
}

void AclStatusAllSm::statusDpDirIs(const Zel::Ptr<Zel::Dir>& dir) {
  singleWatcherIs(statusDpDir_, dir, this, zombie());
}

// ---- per-type configurations -------------------------------------------------------

Zel::PtrConst<Acl::AclTypeConfig> AclStatusAllSm::aclTypeConfig(Acl::AclType type) const {
  return aclTypeConfig_.watched(type);
}

void AclStatusAllSm::aclTypeConfigIs(const Zel::PtrConst<Acl::AclTypeConfig>& typeConfig) {
  // Null is rejected before the key is read from the object, as the type comes from typeConfig
  // itself.
  if (!typeConfig) {
    Zel::throwNullArgument("aclTypeConfig", "Vantor::AclStatusAllSm::aclTypeConfig");
  }
  aclTypeConfig_.is(typeConfig->type(), typeConfig, zombie(),
                    [&] { return Zel::make<ZelAclTypeConfig>(typeConfig, this); });
}

Zel::PtrConst<Acl::AclTypeConfig> AclStatusAllSm::aclTypeConfigDel(Acl::AclType type) {
  return aclTypeConfig_.del(type);
}

void AclStatusAllSm::aclTypeConfigDelAll() { aclTypeConfig_.delAll(); }

void AclStatusAllSm::doSyncAclTypeConfig(const Acl::Config* cfg) {
  // A null configuration leaves the watched set as it is; emptying it is the job of configIs.
  if (!cfg) return;
  aclTypeConfig_.reconcile(cfg->configMap(), zombie(),
                           [&](const Zel::Ptr<Acl::AclTypeConfig>& typeConfig) {
                             return Zel::make<ZelAclTypeConfig>(typeConfig, this);
                           });
}

// ---- data-plane sources ----------------------------------------------------------------

Zel::PtrConst<Acl::StatusDp> AclStatusAllSm::statusDp(const Zel::String8& name) const {
  const Zel::PtrConst<Acl::StatusDp>* s = statusDp_.lookup(name);
  return s ? *s : nullptr;
}

void AclStatusAllSm::statusDpIs(const Zel::String8& name,
                                const Zel::PtrConst<Acl::StatusDp>& status) {
  if (!status) Zel::throwNullArgument("statusDp", "Vantor::AclStatusAllSm::statusDp");
  if (const Zel::PtrConst<Acl::StatusDp>* cur = statusDp_.lookup(name)) {
    // Identity decides, not content: registering the same object again keeps its watcher, while a
    // different object under the name replaces both the entry and what is watched.
    if (cur->ptr() == status.ptr()) return;
  }
  // The entry goes in before the watcher is made, so whatever the watcher runs while being built
  // already finds the source under its name.
  statusDp_.insert_or_assign(name, status);
  statusDpEntryIs(name, status);
}

Zel::PtrConst<Acl::StatusDp> AclStatusAllSm::statusDpDel(const Zel::String8& name) {
  std::optional<Zel::PtrConst<Acl::StatusDp>> old = statusDp_.erase(name);
  // Runs even when the map held no such name, so a watcher set through statusDpEntryIs alone is
  // dropped too.
  statusDpEntryDel(name);
  return old ? *old : nullptr;
}

void AclStatusAllSm::statusDpDelAll() {
  for (auto it = statusDp_.begin(); it != statusDp_.end();) {
    // The name is copied and the iterator advanced before the delete. statusDpDel takes the name
    // by reference and uses it again after erasing the entry, so passing it->first would leave it
    // reading a destroyed key.
    const Zel::String8 name = it->first;
    ++it;
    statusDpDel(name);
  }
}

Zel::PtrConst<Acl::StatusDp> AclStatusAllSm::statusDpEntry(const Zel::String8& name) const {
  return statusDpEntry_.watched(name);
}

void AclStatusAllSm::statusDpEntryIs(const Zel::String8& name,
                                     const Zel::PtrConst<Acl::StatusDp>& status) {
  statusDpEntry_.is(name, status, zombie(),
                    [&] { return Zel::make<ZelStatusDpEntry>(status, name, this); });
}

Zel::PtrConst<Acl::StatusDp> AclStatusAllSm::statusDpEntryDel(const Zel::String8& name) {
  return statusDpEntry_.del(name);
}

void AclStatusAllSm::statusDpEntryDelAll() { statusDpEntry_.delAll(); }

// ---- inputs ------------------------------------------------------------------------------

Zel::PtrConst<Acl::StatusBase> AclStatusAllSm::combinedStatus(const StatusKey& key) const {
  const Zel::PtrConst<Acl::StatusBase>* s = combinedStatus_.lookup(key);
  return s ? *s : nullptr;
}

void AclStatusAllSm::combinedStatusIs(const StatusKey& key,
                                      const Zel::PtrConst<Acl::StatusBase>& status) {
  // Unlike statusDpIs, a null status is ignored without raising, and an input already held under
  // the key stays.
  if (!status) return;
  if (const Zel::PtrConst<Acl::StatusBase>* cur = combinedStatus_.lookup(key)) {
    if (cur->ptr() == status.ptr()) return;
  }
  combinedStatus_.insert_or_assign(key, status);
  statusBaseIs(key, status);
}

Zel::PtrConst<Acl::StatusBase> AclStatusAllSm::combinedStatusDel(const StatusKey& key) {
  // The input leaves first, so the presence steps its watchers run as they
  // are retired no longer count it.
  std::optional<Zel::PtrConst<Acl::StatusBase>> old = combinedStatus_.erase(key);
  // An unknown key ends here, leaving statusBase_ untouched, whereas statusDpDel goes on to its
  // watcher either way.
  if (!old) return nullptr;
  statusBaseDel(key);
  return *old;
}

void AclStatusAllSm::combinedStatusDelAll() {
  for (auto it = combinedStatus_.begin(); it != combinedStatus_.end();) {
    // Copied for the same reason as in statusDpDelAll: the key is needed after its entry has been
    // erased.
    const StatusKey key = it->first;
    ++it;
    combinedStatusDel(key);
  }
}

Zel::PtrConst<Acl::StatusBase> AclStatusAllSm::statusBase(const StatusKey& key) const {
  return statusBase_.watched(key);
}

void AclStatusAllSm::statusBaseIs(const StatusKey& key,
                                  const Zel::PtrConst<Acl::StatusBase>& status) {
  if (!status) return;
  statusBase_.is(key, status, zombie(),
                 [&] { return Zel::make<ZelStatusBase>(status, key, this); });
}

Zel::PtrConst<Acl::StatusBase> AclStatusAllSm::statusBaseDel(const StatusKey& key) {
  return statusBase_.del(key);
}

void AclStatusAllSm::statusBaseDelAll() { statusBase_.delAll(); }

// ---- waiting sources -----------------------------------------------------------------------

Zel::Ptr<AclStatusDpSm> AclStatusAllSm::statusDpSm(const Zel::Name& name) const {
  const Zel::Ptr<AclStatusDpSm>* sm = statusDpSm_.lookup(name);
  return sm ? *sm : nullptr;
}

Zel::Ptr<AclStatusDpSm> AclStatusAllSm::statusDpSmIs(const Zel::Ptr<Acl::StatusDp>& status,
                                                     AclStatusAllSm* statusAllSm) {
  if (!status) Zel::throwNullArgument("statusDp", "Vantor::AclStatusAllSm::statusDpSm");
  // The key is the status's own name, not one given by the caller, so lookups for a waiting
  // machine have to use status->name() as well.
  const Zel::Name name = status->name();
  if (Zel::Ptr<AclStatusDpSm>* cur = statusDpSm_.lookup(name)) {
    (*cur)->zelCheckCtorArgs(status, statusAllSm);
    // An existing machine is returned only after its constructor arguments were checked against
    // these, so a caller cannot silently get one that waits for another status.
    return *cur;
  }
  Zel::Ptr<AclStatusDpSm> sm = AclStatusDpSm::AclStatusDpSmIs(status, statusAllSm);
  statusDpSm_.insert_or_assign(name, sm);
  return sm;
}

Zel::Ptr<AclStatusDpSm> AclStatusAllSm::statusDpSmDel(const Zel::Name& name) {
  // The erased pointer in `old` keeps the machine alive through the two shutdown steps below and
  // is then handed to the caller.
  std::optional<Zel::Ptr<AclStatusDpSm>> old = statusDpSm_.erase(name);
  if (!old) return nullptr;
  (*old)->hasNotificationActiveIs(false);
  (*old)->zelDoZombieReactors(true);
  return *old;
}

void AclStatusAllSm::statusDpSmDelAll() {
  for (auto it = statusDpSm_.begin(); it != statusDpSm_.end();) {
    const Zel::Name name = it->first;
    ++it;
    statusDpSmDel(name);
  }
}

// ---- start-up sweep and the directory ------------------------------------------------------

void AclStatusAllSm::doSweepSource(const Zel::String8& name, const Zel::Ptr<Acl::StatusDp>& status,
                                   SweepAcls& acls) {
  // Both registrations come before the ACL walk, so the handlers called below already see this
  // source among the inputs.
  statusDpIs(name, status);
  const StatusKey key(DataSourceType::dataPlane, name);
  combinedStatusIs(key, status);
  for (const auto& [type, typeStatus] : status->statusMap()) {
    if (!typeStatus) continue;
    for (const auto& [aclName, acl] : typeStatus->aclMap()) {
      ACL_TRACE_IN(8, "handleInitialized", "Adding existing ACL " << aclName << " to output ");
      // One record per type and ACL name, shared by the sources: the first to report the ACL
      // creates its output status, later ones reuse the pointer. It stays null if the type has no
      // output status.
      SweepAcl& swept = acls[AclKey{type, aclName}];
      if (!swept.outAcl) {
        if (Zel::Ptr<Acl::AclTypeStatus> out = outputTypeStatus(type)) {
          swept.outAcl = out->aclIs(aclName);
        }
      }
      // The sources taken in before this one hold what they held when their
      // turn came, so the earliest time so far only needs this one's.
      swept.earliest.fold(acl->counterUpdateTime());
      // Written after each source with the running minimum. If three sources report 50, 30 and 40
      // in that order, the values passed are 50, 30 and 30.
      handleCounterUpdateTime(type, aclName, swept.earliest, swept.outAcl.ptr());
      // The source's own counts are passed as last read: nothing it counted
      // before start-up reaches the output.
      for (const auto& [ruleId, rule] : acl->ruleStatusMap()) {
        doCounterChange(key, type, aclName, ruleId, rule, swept.outAcl.ptr());
      }
    }
    for (const auto& [direction, intf] : typeStatus->intfMap()) {
      if (!intf) continue;
      for (const auto& [intfId, aclName] : intf->intfMap()) {
        // The ACL name is not passed on; the handler receives only the source, type, direction and
        // interface that identify the binding.
        handleDpIntfStatus(name, type, direction, intfId);
      }
    }
  }
}

void AclStatusAllSm::handleInitialized() {
  ACL_TRACE_SIG(8, "void Vantor::AclStatusAllSm::handleInitialized()");
  // Set before the sweep because handleStatus asserts it.
  initializedIs(true);
  SweepAcls acls;
  if (Zel::Ptr<Zel::Dir> dir = statusDpDir()) {
    for (const auto& [name, entity] : dir->entityPtrMap()) {
      // The cast gives null for an entry that is not a data-plane status; such an entry is traced
      // and skipped, and the sweep goes on.
      Zel::Ptr<Acl::StatusDp> status = Zel::ptr_cast<Acl::StatusDp>(entity);
      if (!status) {
        ACL_TRACE(0, "status/dp/" << name << " is None");
      } else if (!status->initialized()) {
        ACL_TRACE(0, "status/dp/" << name << " not initialized, delaying");
        // A waiting source enters neither statusDp_ nor combinedStatus_, so the rest of this sweep
        // runs without it.
        statusDpSmIs(status, this);
      } else {
        doSweepSource(name, status, acls);
      }
    }
  }
  if (Zel::Ptr<Acl::Status> cp = statusCp()) {
    for (const auto& [type, typeStatus] : cp->statusMap()) {
      // Tested before outputTypeStatus, which creates what is missing: a type without
      // control-plane ACLs would otherwise gain an empty output entry.
      if (!typeStatus || typeStatus->aclMap().empty()) continue;
      Zel::Ptr<Acl::AclTypeStatus> out = outputTypeStatus(type);
      if (!out) continue;
      for (const auto& [aclName, acl] : typeStatus->aclMap()) {
        // ACLs already created from a data-plane source are left alone; only those known to the
        // control plane alone are added.
        if (!out->acl(aclName)) out->aclIs(aclName);
      }
    }
    // Registered even when it holds no ACLs, and before the loop below, which has to see every
    // input.
    combinedStatusIs(controlPlaneKey(), cp);
  }
  // Every input holding an ACL gives the same flag: combined once per ACL,
  // written once per holder.
  for (const auto& [key, input] : combinedStatus_) {
    for (const auto& [type, typeStatus] : input->statusMap()) {
      if (!typeStatus) continue;
      for (const auto& [aclName, acl] : typeStatus->aclMap()) {
        SweepAcl& swept = acls[AclKey{type, aclName}];
        // Tests whether the flag has been computed, not whether it is true: a stored false also
        // skips this block. With an ACL held by two sources and the control plane,
        // countersIncomplete runs once and the write below three times.
        if (!swept.incomplete) {
          swept.incomplete = countersIncomplete(type, aclName);
          // The sweep of the sources usually left the pointer set; the search is needed for ACLs
          // that only the control plane holds.
          Zel::Ptr<Acl::AclTypeStatus> out = swept.outAcl ? nullptr : outputTypeStatus(type);
          if (out) swept.outAcl = out->aclIs(aclName);
        }
        handleCountersIncomplete(type, aclName, *swept.incomplete, swept.outAcl.ptr());
      }
    }
  }
  // The capabilities, in their start-up order.
  handleDpAclSupported();
  // The handlers run once here, after all ready sources are registered, instead of once per
  // source.
  handleDpAclLoggingSupported();
  handleDpAclCountersSupported();
  handleDpRouterAclSupported();
  handleDpIp6AclSupported();
  handleDpIp6EgressAclSupported();
  handleDpMacAclSupported();
  handleDpMacEgressAclSupported();
  handleDpIpEgressAclSupported();
  handleDpRouterEgressAclSupported();
  handleDpIp6RouterEgressAclSupported();
  handleDpAclHopLimitSupported();
  handleDpSubIntfAclSupported();
  handleDscpFilterSupported();
  handleDpAclDscpSupported();
  handleEcnFilterSupported();
  handleDpAclEcnSupported();
  handleDpAclIpLenMatchSupported();
  handleIpLenFilter();
  handleDpAclTcSupported();
  handleDpRouterAclLoggingSupported();
  handleDpAclVlanSupported();
  handleVlanSupported();
  handleDpAclInnerVlanSupported();
  handleDpAclInnerIpSupported();
  handleDpAclInnerIp6Supported();
  handleDpPermitDuringAclUpdate();
  handleDpRouterAclExcludeMlagPeerLink();
  handleDpAclNvgreSupported();
  handleDpAclSctpSupported();
  handleDpAclGreSupported();
  handleDpAclVxlanSupported();
  handleDpAclGtpSupported();
  handleDpAclMplsSupported();
  handleDpAclMplsOverGreSupported();
  handleDpAclPayloadSupported();
  handleDpAclUserL4Supported();
  handleDpAclPayloadMaxL4Index();
  handleDpAclPayloadMaxL2Index();
  handleDpAclDIParsingSupported();
  handleDpAclDeepInspMaxL4Skip();
  handleDpAclDeepInspMaxL2Skip();
  handleDpAclPayloadL2RequiresProto();
  handleDpAclPayloadL4HeaderEndReducesOffsets();
  handleDpIngressRaclSharingSupported();
  handleDpEgressRaclSharingSupported();
  handleDpConfigurableImplicitIcmp6Rules();
  handleDpAclNonContiguousIpMaskSupported();
  handleVeskSupported();
  handleDpAclTcpFlagSupported();
}

void AclStatusAllSm::handleStatus(const Zel::Name& name) {
  ACL_TRACE_SIG(8, "void Vantor::AclStatusAllSm::handleStatus(Zel::Name)", "( " << name << " )");
  ZEL_ASSERT(initialized());
  Zel::Ptr<Zel::Dir> dir = statusDpDir();
  // A missing directory and a missing entry are treated alike, as a source that has left.
  Zel::Ptr<Zel::Entity> entity = dir ? dir->entityPtr(name) : nullptr;
  if (!entity) {
    ACL_TRACE(2, "mount point gone from acl/status/dp/" << name);
    // Each of these deletes accepts a name it does not hold, so no check is needed of how far the
    // source had been taken in.
    statusDpDel(name);
    combinedStatusDel(StatusKey(DataSourceType::dataPlane, name));
    statusDpSmDel(name);
  } else {
    ACL_TRACE(2, "new mount point at acl/status/dp/" << name);
    Zel::Ptr<Acl::StatusDp> status = Zel::ptr_cast<Acl::StatusDp>(entity);
    if (!status) {
      ACL_TRACE(0, "status/dp/" << name << " is None");
    } else if (status->initialized()) {
      // A machine still waiting under this name waits for a status the
      // directory no longer holds: once that one initialized, it would
      // register it over this one.
      if (Zel::Ptr<AclStatusDpSm> waiting = statusDpSm(status->name())) {
        if (waiting->statusDp() != status) statusDpSmDel(status->name());
      }
      // Both calls return early for the status already registered, so a repeated notification for
      // an unchanged entry does not rebuild its watchers.
      statusDpIs(name, status);
      combinedStatusIs(StatusKey(DataSourceType::dataPlane, name), status);
    } else {
      ACL_TRACE(0, "status/dp/" << name << " not initialized, delaying");
      // The entry's status was replaced by another one that is not ready
      // either: wait for the new one instead of the old one.
      if (Zel::Ptr<AclStatusDpSm> waiting = statusDpSm(status->name())) {
        // The old machine has to go first: statusDpSmIs would find it under the same name, made
        // with another status, and raise name-in-use.
        if (waiting->statusDp() != status) statusDpSmDel(status->name());
      }
      // If a machine already waits for this very status, it is returned unchanged and no second
      // one is made.
      statusDpSmIs(status, this);
    }
  }
  // Run whichever branch was taken, since this capability has to follow sources that leave as well
  // as those that arrive.
  handleVeskSupported();
}

// `status` is the output being written and `statusCp` an input, yet both have the same pointer
// type, so swapped arguments would compile.
Zel::Ptr<AclStatusAllSm> aclStatusAllSmFactory(const Zel::Ptr<Acl::Config>& config,
                                               const Zel::Ptr<Acl::Status>& status,
                                               const Zel::Ptr<Zel::Dir>& statusDpDir,
                                               const Zel::Ptr<Acl::Status>& statusCp) {
  return AclStatusAllSm::AclStatusAllSmIs(config, status, statusDpDir, statusCp);
}

}  // namespace Vantor

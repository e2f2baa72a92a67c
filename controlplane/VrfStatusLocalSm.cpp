/*
 * Keeps the per-VRF objects and the interface-to-VRF bookkeeping in step with the VRF and
 * interface status collections that the machine watches. Collection callbacks either look up the
 * one named entry or reconcile the whole collection, and both roads end in a watcher that runs its
 * handler on creation and on re-pointing. VRF watchers lead to doVrfUp() or doVrfDown() for each
 * address family; interface watchers, with a nested one for the layer-3 status, lead to
 * doIntfVrf(). The agent owns the maps and objects being changed, while the watcher collections
 * and the VRF index live here. VRFs are swept before interfaces at start-up.
 */
#include "controlplane/VrfStatusLocalSm.h"

#include <optional>
#include <vector>

#include "acl/CpAclTypeStatus.h"
#include "controlplane/AclTypeCpCounterPollingSm.h"
#include "controlplane/AgentVrfObjects.h"
#include "iptables/AclPluginFilterTableSm.h"
#include "iptables/AclTypeIptables.h"
#include "iptables/Iptables.h"
#include "iptables/LogHandles.h"
#include "model/Trace.h"
#include "zel/ActivityManager.h"
#include "zel/Exception.h"

namespace {
constexpr const char* kTraceSource = "Vantor";
const Acl::AclType kTypes[] = {Acl::AclType::ip, Acl::AclType::ipv6};
const L3::VrfName& defaultVrf() { return Ip::Status::defaultVrf(); }

// The interface has an ACL bound in some direction of the family.
bool intfBound(const Zel::Ptr<Acl::IntfTypeConfig>& bindings, const Mivo::IntfId& intf) {
  // No configuration for the family counts as not bound, so callers may pass null.
  if (!bindings) return false;
  for (const auto& [direction, aclIntf] : bindings->intfMap()) {
    if (!aclIntf || aclIntf->intfSize() == 0) continue;
    // An empty answer means that this direction does not bind the interface; one non-empty
    // direction is enough.
    if (!aclIntf->intf(intf).empty()) return true;
  }
  return false;
}
}  // namespace

namespace Vantor {

ZEL_STATE_MACHINE_DEFS(VrfStatusLocalSm, VANTOR_VRFSTATUSLOCALSM_INPUTS);

void VrfStatusLocalSm::zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs) {
  attrs.push_back(
      Zel::watcherMapAttr<VrfStatusLocalSm, &VrfStatusLocalSm::vrfStatusLocal_>("vrfStatusLocal"));
  attrs.push_back(
      Zel::watcherMapAttr<VrfStatusLocalSm, &VrfStatusLocalSm::ipIntfStatus_>("ipIntfStatus"));
  attrs.push_back(Zel::scalarAttr<VrfStatusLocalSm, &VrfStatusLocalSm::initialized>("initialized"));
}

VrfStatusLocalSm::~VrfStatusLocalSm() {
  // Must come before the deletions: ipIntfStatusDel() moves an interface to the default VRF unless
  // zombie() holds, so clearing the watchers of a live machine would edit the agent's map and
  // rebuild rule sets.
  zelDoZombieReactors(true);
  vrfStatusLocalDelAll();
  ipIntfStatusDelAll();
}

void VrfStatusLocalSm::onNotificationActiveIs(bool on) {
  // Reaches the watchers that exist now; vrfStatusLocalIs() and ipIntfStatusIs() copy the current
  // switches onto those made later.
  for (auto& kv : vrfStatusLocal_) kv.second->hasNotificationActiveIs(on);
  for (auto& kv : ipIntfStatus_) kv.second->hasNotificationActiveIs(on);
}

void VrfStatusLocalSm::onZombieIs(bool mark) {
  for (auto& kv : vrfStatusLocal_) kv.second->zelDoZombieReactors(mark);
  for (auto& kv : ipIntfStatus_) kv.second->zelDoZombieReactors(mark);
}

void VrfStatusLocalSm::handleInitialized() {
  if (allVrfStatusLocal_ && allVrfStatusLocal_->notifier()) {
    std::vector<Zel::Ptr<Ip::VrfStatusLocal>> all;
    // The handles are copied out first, so that the handlers run from the second loop cannot
    // disturb an iteration over the collection, and each status stays referenced until its turn.
    for (const auto& kv : allVrfStatusLocal_->notifier()->vrfMap()) all.push_back(kv.second);
    for (const auto& status : all) {
      if (status) vrfStatusLocalIs(status);
    }
  }
  // While this is set doIntfVrf() still updates the index and the agent's map but returns before
  // any rebuild. It must be cleared again after the sweep, or later interface moves would leave
  // old rules in place.
  sweeping_ = true;
  handleAllIpIntfStatus();
  sweeping_ = false;
  ACL_TRACE_SIG(8, "void Vantor::VrfStatusLocalSm::handleInitialized()");
  initialized_ = true;
}

// ---- the VRFs -----------------------------------------------------------

void VrfStatusLocalSm::vrfStatusLocalIs(const Zel::Ptr<Ip::VrfStatusLocal>& status) {
  if (!status) Zel::throwNullArgument("vrfStatusLocal", "Vantor::VrfStatusLocalSm::vrfStatusLocal");
  if (Zel::Ptr<ZelVrfStatusLocal>* cur = vrfStatusLocal_.lookup(status->vrfName())) {
    // A different object under the same name runs the handler through the
    // re-point; the same one changes nothing.
    Zel::Ptr<ZelVrfStatusLocal> w = *cur;
    // The local handle keeps the watcher alive during the handler, whereas `cur` points into the
    // map and would not survive a change to it.
    w->notifierIs(status);
    return;
  }
  auto w = Zel::make<ZelVrfStatusLocal>(status, this);
  w->hasNotificationActiveIs(hasNotificationActive());
  if (zombie()) w->zelDoZombieReactors(true);
  // Registered before its first handler runs, so that a nested call for the same VRF name finds
  // this watcher instead of making a second one.
  vrfStatusLocal_.insert_or_assign(status->vrfName(), w);
  w->handleState();
}

Zel::Ptr<Ip::VrfStatusLocal> VrfStatusLocalSm::vrfStatusLocalDel(const L3::VrfName& vrfName) {
  std::optional<Zel::Ptr<ZelVrfStatusLocal>> w = vrfStatusLocal_.erase(vrfName);
  if (!w) return nullptr;
  // Read out before the watcher is retired, so that the caller gets the status whatever retiring
  // does to the watcher. The handle in `w` keeps the watcher itself alive after its erasure from
  // the map.
  Zel::Ptr<Ip::VrfStatusLocal> watched = Zel::constCast((*w)->notifier());
  (*w)->handleDel();
  Zel::retireWatcher(**w);
  return watched;
}

void VrfStatusLocalSm::vrfStatusLocalDelAll() {
  std::vector<L3::VrfName> names;
  // Names are collected first because vrfStatusLocalDel() erases from the map being walked.
  for (const auto& kv : vrfStatusLocal_) names.push_back(kv.first);
  for (const auto& name : names) vrfStatusLocalDel(name);
}

void VrfStatusLocalSm::handleAllVrfStatusLocal() {
  // Without a collection `all` is null: nothing is present and each watched VRF counts as gone.
  // Otherwise, with watchers for red and blue and a collection of blue and green, green gets a
  // watcher, blue is left alone if its status object is the same, and red goes through
  // doVrfGone().
  auto all = allVrfStatusLocal_ ? allVrfStatusLocal_->notifier() : nullptr;
  std::vector<Zel::Ptr<Ip::VrfStatusLocal>> present;
  if (all) {
    for (const auto& kv : all->vrfMap()) {
      if (kv.second) present.push_back(kv.second);
    }
  }
  for (const auto& status : present) vrfStatusLocalIs(status);
  std::vector<L3::VrfName> gone;
  for (const auto& kv : vrfStatusLocal_) {
    if (!all || !all->vrf(kv.first)) gone.push_back(kv.first);
  }
  for (const auto& name : gone) doVrfGone(name);
}

void VrfStatusLocalSm::doVrfGone(const L3::VrfName& vrfName) {
  // The deletion is part of the test, so the watcher goes even when there is no agent. A VRF that
  // had no watcher leaves the programmers untouched.
  if (!vrfStatusLocalDel(vrfName) || !agent_) return;
  // The VRF's namespace can no longer be named, and later changes (an ACL
  // edited, an interface moved out of it) must not rebuild its rule set:
  // its programmers go, writing nothing.
  for (Acl::AclType type : kTypes) {
    if (auto typeIptables = agent_->aclTypeIptables(type)) typeIptables->iptablesDel(vrfName);
  }
}

void VrfStatusLocalSm::ZelAllVrfStatusLocal::onVrf(const L3::VrfName& vrfName) {
  VrfStatusLocalSm* sm = liveOwner();
  if (!sm || !notifier()) return;
  // The callback carries just a name, so the lookup tells an added or replaced entry from a
  // removed one.
  if (Zel::Ptr<Ip::VrfStatusLocal> status = notifier()->vrf(vrfName)) {
    sm->vrfStatusLocalIs(status);
  } else {
    sm->doVrfGone(vrfName);
  }
}

void VrfStatusLocalSm::ZelAllVrfStatusLocal::onVrfzelImmediate() {
  // No name is given here, so the whole collection is reconciled.
  if (VrfStatusLocalSm* sm = liveOwner(); sm && notifier()) sm->handleAllVrfStatusLocal();
}

// A different collection may lack VRFs of the previous one, hence the full reconciliation, which
// also drops their watchers.
void VrfStatusLocalSm::ZelAllVrfStatusLocal::onNotifierIs() { owner()->handleAllVrfStatusLocal(); }

void VrfStatusLocalSm::ZelVrfStatusLocal::onState() {
  if (liveOwner()) handleState();
}

void VrfStatusLocalSm::ZelVrfStatusLocal::onNotifierIs() { handleState(); }

void VrfStatusLocalSm::ZelVrfStatusLocal::handleState() {
  const Zel::PtrConst<Ip::VrfStatusLocal> status = notifier();
  if (!status || !liveOwner()) return;
  ACL_TRACE_SIG(8, "void Vantor::VrfStatusLocalSm::ZelVrfStatusLocal::handleState()",
                " change to " << status->state() << " for " << status->vrfName());
  // The handlers below create and delete objects by VRF name; the default VRF must not reach them
  // by this road.
  ZEL_ASSERT(status->vrfName() != Ip::Status::defaultVrf());
  for (Acl::AclType type : kTypes) handleState(type);
}

void VrfStatusLocalSm::ZelVrfStatusLocal::handleState(Acl::AclType aclType) {
  ACL_TRACE_SIG(8, "void Vantor::VrfStatusLocalSm::ZelVrfStatusLocal::handleState(Acl::AclType)",
                " aclType " << aclType);
  VrfStatusLocalSm* sm = liveOwner();
  const Zel::Ptr<Ip::VrfStatusLocal> status = Zel::constCast(notifier());
  // Checked again for each family, since handling the first one runs agent code before the second
  // is reached.
  if (!sm || !status) return;
  if (status->state() == Ip::VrfState::up) {
    sm->doVrfUp(aclType, status);
  } else if (status->state() == Ip::VrfState::down) {
    sm->doVrfDown(aclType, status->vrfName());
  }
}

void VrfStatusLocalSm::ZelVrfStatusLocal::handleDel() {
  ACL_TRACE_SIG(8, "void Vantor::VrfStatusLocalSm::ZelVrfStatusLocal::handleDel()",
                " for " << (notifier() ? notifier()->vrfName() : L3::VrfName()));
}

void VrfStatusLocalSm::doVrfUp(Acl::AclType type, const Zel::Ptr<Ip::VrfStatusLocal>& status) {
  AgentVrfObjects* a = agent_;
  Zel::Ptr<IpAclTypeCpStatus> records = a ? a->ipAclTypeCpStatus(type) : nullptr;
  Zel::Ptr<AclTypeIptables> typeIptables = a ? a->aclTypeIptables(type) : nullptr;
  // All three collections are needed, so the test stands before anything is created: a VRF gets no
  // half-made set of objects when one is missing.
  if (!records || !typeIptables || !a->aclPluginRules()) return;
  const L3::VrfName& vrf = status->vrfName();
  // Objects made for an earlier status object of the VRF (it left the
  // collection without going down and came back) go first: the programmer
  // would refuse the new status, and its record and poller belong to it.
  // A record without a programmer was left the same way (the programmer
  // went with the status).
  if (Zel::Ptr<Iptables> old = typeIptables->iptables(vrf);
      old ? old->vrfStatusLocal() != status : records->ipAclCpStatus(vrf) != nullptr) {
    // Four cases reach the test above. A programmer holding another status object, or no
    // programmer but a leftover record, leads here. A programmer with the same status (a repeated
    // up) and neither programmer nor record (the first up) skip this block.
    ACL_TRACE(8, "VRF " << vrf << " came back under a new status: aclType " << type
                        << " programmer, record and poller made anew");
    // The poller goes before the record it reads.
    doPollerDel(type, vrf);
    typeIptables->iptablesDel(vrf);
    records->ipAclCpStatusDel(vrf);
  }
  Zel::Ptr<IpAclCpStatus> record = records->ipAclCpStatusIs(vrf);
  // The family is part of the key, so VRF red has one plug-in table for ip and a separate one for
  // ipv6.
  const Acl::FilterTableAclKey key(type, vrf);
  Zel::Ptr<Acl::AclPluginFilterTableRules> rules = a->aclPluginRules()->filterTableRulesIs(key);
  rules->chainIs(Acl::IptablesChainType::INPUT);
  rules->chainIs(Acl::IptablesChainType::FORWARD);
  rules->chainIs(Acl::IptablesChainType::OUTPUT);
  a->vrfFilterTableSmIs(key, rules, typeIptables);
  const bool loggingOn = aclIpAccessLogHandle().okToLog();
  const Zel::Ptr<Acl::Config>& cfg = a->config();
  const Zel::Ptr<Acl::IntfConfig>& intf = a->intfConfig();
  // Configuration and status parts that do not exist yet are handed on as null; they do not hold
  // back the programmer.
  Zel::Ptr<Acl::AclTypeConfig> typeConfig = cfg ? cfg->config(type) : nullptr;
  Zel::Ptr<Acl::CpAclTypeConfig> cpConfig = cfg ? cfg->cpConfig(type) : nullptr;
  Zel::Ptr<Acl::CpAclTypeStatus> cpStatus =
      a->statusCpLocal() ? a->statusCpLocal()->status(type) : nullptr;
  typeIptables->iptablesIs(typeConfig, intf ? intf->config(type) : nullptr, status, record,
                           a->ipStatus(), cpConfig, cpStatus, loggingOn, type, rules, a);
  // A standby has its programmer by now but gets no poller, and so opens no counter socket.
  if (a->standby()) return;
  Zel::Ptr<Acl::AclTypeStatus> typeStatus = a->statusCp() ? a->statusCp()->status(type) : nullptr;
  a->typeCounterPollersIs(type)->counterPollingSmWithSocketIs(
      record, typeStatus, typeConfig, cpConfig, Zel::activityManager()->clock(), type, a,
      status->networkNamespace().stringValue());
}

void VrfStatusLocalSm::doVrfDown(Acl::AclType type, const L3::VrfName& vrf) {
  AgentVrfObjects* a = agent_;
  if (!a) return;
  // Each step tests its own collection, so a missing one does not keep the remaining objects from
  // being removed.
  if (auto records = a->ipAclTypeCpStatus(type)) records->ipAclCpStatusDel(vrf);
  if (auto typeIptables = a->aclTypeIptables(type)) typeIptables->iptablesDel(vrf);
  const Acl::FilterTableAclKey key(type, vrf);
  a->aclPluginFilterTableSmDel(key);
  if (a->aclPluginRules()) a->aclPluginRules()->filterTableRulesDel(key);
  // A poller left from an earlier active period goes on the standby too.
  doPollerDel(type, vrf);
  // The service ACL status entry is removed on the active supervisor alone; everything above
  // applies to both roles.
  if (a->standby()) return;
  if (Zel::Ptr<Acl::CpAclTypeStatus> cpStatus =
          a->statusCpLocal() ? a->statusCpLocal()->status(type) : nullptr) {
    cpStatus->serviceAclDel(vrf);
  }
}

void VrfStatusLocalSm::doPollerDel(Acl::AclType type, const L3::VrfName& vrf) {
  // Closed now, whoever else still holds the poller.
  if (Zel::Ptr<AclTypeCpCounterPollingSm> pollers = agent_->cpCounterPollingSm(type)) {
    pollers->counterPollingSmClose(vrf);
  }
}

// ---- the interfaces -------------------------------------------------------

void VrfStatusLocalSm::ipIntfStatusIs(const Zel::Ptr<Ip::IpIntfStatus>& status) {
  if (!status) Zel::throwNullArgument("ipIntfStatus", "Vantor::VrfStatusLocalSm::ipIntfStatus");
  if (Zel::Ptr<ZelIpIntfStatus>* cur = ipIntfStatus_.lookup(status->intfId())) {
    Zel::Ptr<ZelIpIntfStatus> w = *cur;
    // Re-pointing to a different object runs onNotifierIs(), which follows the new layer-3 status
    // and then handles the VRF, so nothing more is needed here.
    w->notifierIs(status);
    return;
  }
  auto w = Zel::make<ZelIpIntfStatus>(status, this);
  // Set up before handleVrfName() runs below. The nested watcher copies this watcher's switches
  // when made, and the two setters that follow pass their values on to it as well.
  w->l3StatusIs(status->l3Status());
  w->hasNotificationActiveIs(hasNotificationActive());
  if (zombie()) w->zelDoZombieReactors(true);
  ipIntfStatus_.insert_or_assign(status->intfId(), w);
  w->handleVrfName();
}

Zel::Ptr<Ip::IpIntfStatus> VrfStatusLocalSm::ipIntfStatusDel(const Mivo::IntfId& intfId) {
  std::optional<Zel::Ptr<ZelIpIntfStatus>> w = ipIntfStatus_.erase(intfId);
  // An interface that had no watcher is not moved: the agent's map and the index stay as they are.
  if (!w) return nullptr;
  Zel::Ptr<Ip::IpIntfStatus> watched = Zel::constCast((*w)->notifier());
  (*w)->handleDel();
  Zel::retireWatcher(**w);
  // An interface without IP status is in "default", as a clean start would
  // have it: it moves there like any other change of its VRF. Not while the
  // machine goes away.
  if (!zombie()) doIntfVrf(intfId, L3::VrfName());
  return watched;
}

void VrfStatusLocalSm::ipIntfStatusDelAll() {
  std::vector<Mivo::IntfId> ids;
  // The ids are copied because ipIntfStatusDel() erases from the map being walked.
  for (const auto& kv : ipIntfStatus_) ids.push_back(kv.first);
  for (const auto& id : ids) ipIntfStatusDel(id);
}

void VrfStatusLocalSm::handleAllIpIntfStatus() {
  auto ip = ipStatus_ ? ipStatus_->notifier() : nullptr;
  std::vector<Zel::Ptr<Ip::IpIntfStatus>> present;
  if (ip) {
    for (const auto& kv : ip->ipIntfStatusMap()) {
      if (kv.second) present.push_back(kv.second);
    }
  }
  // Present interfaces are handled before vanished ones. Without an IP status nothing is present,
  // so all watched interfaces are dropped and, unless the machine is a zombie, moved to the
  // default VRF.
  for (const auto& status : present) ipIntfStatusIs(status);
  std::vector<Mivo::IntfId> gone;
  for (const auto& kv : ipIntfStatus_) {
    if (!ip || !ip->ipIntfStatus(kv.first)) gone.push_back(kv.first);
  }
  for (const auto& id : gone) ipIntfStatusDel(id);
}

void VrfStatusLocalSm::ZelIpStatus::onIpIntfStatus(const Mivo::IntfId& intfId) {
  VrfStatusLocalSm* sm = liveOwner();
  if (!sm || !notifier()) return;
  if (Zel::Ptr<Ip::IpIntfStatus> status = notifier()->ipIntfStatus(intfId)) {
    sm->ipIntfStatusIs(status);
  } else {
    sm->ipIntfStatusDel(intfId);
  }
}

void VrfStatusLocalSm::ZelIpStatus::onIpIntfStatuszelImmediate() {
  if (VrfStatusLocalSm* sm = liveOwner(); sm && notifier()) sm->handleAllIpIntfStatus();
}

void VrfStatusLocalSm::ZelIpStatus::onNotifierIs() { owner()->handleAllIpIntfStatus(); }

void VrfStatusLocalSm::ZelIpIntfStatus::hasNotificationActiveIs(bool active) {
  Watcher::hasNotificationActiveIs(active);
  // The machine's own loops reach just the outer watcher, so the switch has to be passed on to the
  // nested one here.
  if (l3Status_) l3Status_->hasNotificationActiveIs(active);
}

void VrfStatusLocalSm::ZelIpIntfStatus::zelDoZombieReactors(bool mark) {
  Watcher::zelDoZombieReactors(mark);
  // Passed on for the same reason as the notification switch; otherwise the nested watcher would
  // keep reacting after its parent had stopped.
  if (l3Status_) l3Status_->zelDoZombieReactors(mark);
}

void VrfStatusLocalSm::ZelIpIntfStatus::l3StatusIs(const Zel::Ptr<L3::Intf::Status>& l3) {
  if (!l3) {
    l3Status_ = nullptr;
  } else if (!l3Status_) {
    auto w = Zel::make<ZelL3Status>(l3, this);
    w->hasNotificationActiveIs(hasNotificationActive());
    if (zombie()) w->zelDoZombieReactors(true);
    l3Status_ = w;
  } else {
    // Re-pointed from here, the nested watcher must not run the handler:
    // the caller does once it has finished.
    ZelL3Status& w = *l3Status_;
    // With no owner, liveOwner() is null and ZelL3Status::onNotifierIs() returns without acting.
    // The owner must be restored right after the re-point, or later VRF changes of the interface
    // would go unnoticed.
    w.ownerIs(nullptr);
    w.notifierIs(l3);
    w.ownerIs(this);
  }
}

void VrfStatusLocalSm::ZelIpIntfStatus::onL3Status() {
  if (!liveOwner() || !notifier()) return;
  // The nested watcher is moved first, so that the single handler run below goes with a watcher
  // already on the new object.
  l3StatusIs(notifier()->l3Status());
  handleVrfName();
}

void VrfStatusLocalSm::ZelIpIntfStatus::onNotifierIs() { onL3Status(); }

void VrfStatusLocalSm::ZelIpIntfStatus::handleVrfName() {
  VrfStatusLocalSm* sm = liveOwner();
  if (!sm || !notifier()) return;
  ACL_TRACE_SIG(8, "void Vantor::VrfStatusLocalSm::ZelIpIntfStatus::handleVrfName()");
  const Ip::IpIntfStatus& status = *notifier();
  // An interface without a layer-3 status passes the empty name, which doIntfVrf() turns into the
  // default VRF.
  sm->doIntfVrf(status.intfId(), status.l3Status() ? status.l3Status()->vrf() : L3::VrfName());
}

void VrfStatusLocalSm::ZelIpIntfStatus::handleDel() {
  ACL_TRACE_SIG(8, "void Vantor::VrfStatusLocalSm::ZelIpIntfStatus::handleDel()");
}

void VrfStatusLocalSm::ZelIpIntfStatus::ZelL3Status::onVrf() {
  if (ZelIpIntfStatus* w = liveOwner()) w->handleVrfName();
}

void VrfStatusLocalSm::ZelIpIntfStatus::ZelL3Status::onNotifierIs() {
  if (ZelIpIntfStatus* w = liveOwner()) w->handleVrfName();
}

void VrfStatusLocalSm::doIntfVrf(const Mivo::IntfId& intf, L3::VrfName newVrf) {
  if (!agent_) return;
  const L3::VrfName* entry = agent_->ipAclIntfToVrfStatusMap().lookup(intf);
  // Copied rather than referenced: `entry` points into the map that is changed below, and the old
  // name is still needed for the rebuild afterwards.
  L3::VrfName oldVrf = entry ? *entry : L3::VrfName();
  if (oldVrf.empty()) oldVrf = defaultVrf();
  // Both names are normalised before the comparison. With no map entry and an empty new name both
  // become the default VRF, which is correctly seen as no change.
  if (newVrf.empty()) newVrf = defaultVrf();
  // Must precede the equality return. If the agent's map already says red while this machine is
  // new, old and new are both red, yet the index is still empty and has to learn the interface.
  doIndexIntfVrf(intf, newVrf);
  if (oldVrf == newVrf) {
    ACL_TRACE(8, "No change. Do nothing");
    return;
  }
  // The map changes first: the old VRF's rebuild already sees the interface
  // in its new VRF.
  if (newVrf == defaultVrf()) {
    // The default VRF is stored as the absence of an entry, which the lookup at the top of this
    // method relies on.
    agent_->ipAclIntfToVrfStatusDel(intf);
  } else {
    agent_->ipAclIntfToVrfStatusIs(intf, newVrf);
  }
  if (sweeping_) return;
  const Zel::Ptr<Acl::IntfConfig>& bindings = agent_->intfConfig();
  bool any = false;
  for (Acl::AclType type : kTypes) {
    // Decided per family: an interface bound only for ipv6 that moves from red to blue rebuilds
    // the ipv6 rule sets of red and blue and leaves those for ip alone.
    if (!intfBound(bindings ? bindings->config(type) : nullptr, intf)) continue;
    any = true;
    ACL_TRACE(8, "Intf( " << intf << " ) changed from " << oldVrf << " to " << newVrf
                          << (type == Acl::AclType::ip ? "" : " aclType ipv6"));
    doReapply(type, oldVrf, "Removing from vrf: ");
    doReapply(type, newVrf, "Adding to vrf: ");
  }
  if (!any) ACL_TRACE(8, "Only VRF config on " << intf);
}

const std::unordered_set<Mivo::IntfId>& VrfStatusLocalSm::intfsOfVrf(const L3::VrfName& vrf) const {
  static const std::unordered_set<Mivo::IntfId> kNone;
  // The result refers to the live index. doIndexIntfVrf() destroys a VRF's set when its last
  // interface leaves, so a caller must not keep the reference across an interface move.
  auto it = vrfIntfs_.find(vrf);
  return it == vrfIntfs_.end() ? kNone : it->second;
}

void VrfStatusLocalSm::doIndexIntfVrf(const Mivo::IntfId& intf, const L3::VrfName& vrf) {
  auto cur = intfVrf_.find(intf);
  if (cur != intfVrf_.end()) {
    if (cur->second == vrf) return;
    // Used without an end check because the two maps mirror each other: an interface listed in
    // intfVrf_ under a VRF is also in that VRF's set in vrfIntfs_. Any change to one map must be
    // made to the other.
    auto set = vrfIntfs_.find(cur->second);
    set->second.erase(intf);
    // Empty sets are not kept. If red holds a single interface and it moves to blue, the entry for
    // red disappears and blue's set gains the interface.
    if (set->second.empty()) vrfIntfs_.erase(set);
    intfVrf_.erase(cur);
  }
  // Interfaces of the default VRF are left out of both maps, so intfsOfVrf() gives an empty set
  // for it.
  if (vrf == defaultVrf()) return;
  intfVrf_.emplace(intf, vrf);
  vrfIntfs_[vrf].insert(intf);
}

void VrfStatusLocalSm::doReapply(Acl::AclType type, const L3::VrfName& vrf, const char* what) {
  Zel::Ptr<AclTypeIptables> programmers = agent_->aclTypeIptables(type);
  Zel::Ptr<Iptables> programmer = programmers ? programmers->iptables(vrf) : nullptr;
  // A VRF that is not up may have no programmer, and then there is no rule set to rebuild. The
  // agent's map has already been updated, so a programmer made later starts from the interface's
  // new VRF.
  if (!programmer) return;
  ACL_TRACE(8, what << vrf << (type == Acl::AclType::ip ? "" : " aclType ipv6"));
  const Zel::Ptr<Acl::Config>& cfg = agent_->config();
  // A missing configuration is treated like a non-global mode; the global rule set is applied only
  // when that mode is explicitly configured.
  if (!cfg || cfg->cpAclMode() != Acl::CpAclMode::global) {
    programmer->doApplyAcl();
  } else {
    programmer->doApplyGlobalAcl();
  }
}

}  // namespace Vantor

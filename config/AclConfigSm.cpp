/*
 * Keeps a watcher for every ACL, every binding direction and every VRF's service ACL config of one
 * ACL type, in step with the model inputs. The input watchers near the end receive a change, look
 * the key up in the input and call the matching "Is" or "Del" method, while a notification without
 * a key runs the matching doSync method over the whole collection. Changes of the control-plane
 * ACLs, their mode or the device interfaces go straight to the state machine's handlers. At
 * start-up the three collections are filled first, then the machine is marked initialized, and
 * only then are the ACL and direction watchers started.
 */
#include "config/AclConfigSm.h"

#include <vector>

#include "config/AclConfigSmWatchers.h"
#include "iptables/AclTypeIptables.h"
#include "mivo/EthIntfId.h"
#include "mivo/MgmtIntfId.h"
#include "model/Trace.h"
#include "zel/Exception.h"

namespace Vantor {

namespace {
constexpr const char* kTraceSource = "Vantor";

// Removes from `held` every key that `present` says is gone; the walk stays
// valid under removal of the member it stands on.
template <class Map, class Present, class Del>
void delGone(const Map& held, Present present, Del del) {
  // The key is copied and the iterator advanced before `del` runs, because `del` erases the entry
  // the iterator stood on. `del` may therefore remove that one key but not the next, which the
  // iterator already points to.
  for (auto it = held.begin(); it != held.end();) {
    const auto key = it->first;
    ++it;
    if (!present(key)) del(key);
  }
}
}  // namespace

ZEL_STATE_MACHINE_DEFS(AclConfigSm, VANTOR_ACL_CONFIG_SM_INPUTS);

// The zombie mark goes out while the watchers can still reach this object. Their owner is cleared
// only afterwards, so a watcher that someone else still references does not call back into a
// destroyed machine.
AclConfigSm::~AclConfigSm() {
  zelDoZombieReactors(true);
  for (auto& [name, w] : aclConfig_) w->ownerIs(nullptr);
  for (auto& [vrf, w] : serviceAclVrfConfig_) w->ownerIs(nullptr);
  for (auto& [direction, w] : aclIntfConfig_) w->ownerIs(nullptr);
}

// A missing config counts as per-VRF mode; only an explicit `global` gives false.
bool AclConfigSm::perVrfMode() const {
  return !config() || config()->cpAclMode() != Acl::CpAclMode::global;
}

// Null without an agent, so callers have to check the result.
Zel::Ptr<AclTypeIptables> AclConfigSm::typeIptables() const {
  return agent() ? agent()->aclTypeIptables(aclType()) : nullptr;
}

// Falls back to "default" in three cases: no agent, no entry for the interface, or an entry with
// an empty VRF name. The result is therefore never empty.
L3::VrfName AclConfigSm::intfVrf(const Mivo::IntfId& intfId) const {
  static const L3::VrfName kDefault("default");
  if (!agent()) return kDefault;
  const L3::VrfName* vrf = agent()->ipAclIntfToVrfStatusMap().lookup(intfId);
  return vrf && !vrf->empty() ? *vrf : kDefault;
}

// Bindings are keyed by interface, so finding an ACL name means walking the outbound map; the cost
// grows with the number of bound interfaces. Inbound bindings do not count.
bool AclConfigSm::boundEgress(const Zel::Name& aclName) const {
  const Zel::Ptr<Acl::IntfTypeConfig> bindings = intfConfig();
  const Zel::Ptr<Acl::AclIntf> egress = bindings ? bindings->intf(Acl::out()) : nullptr;
  if (!egress) return false;
  for (const auto& [intfId, name] : egress->intfMap()) {
    if (name == aclName) return true;
  }
  return false;
}

bool AclConfigSm::isEthernetPort(const Mivo::IntfId& intfId) {
  return Mivo::EthIntfId::isEthIntfId(intfId) && !Mivo::EthIntfId::subIntf(intfId);
}

bool AclConfigSm::isMgmtPort(const Mivo::IntfId& intfId) {
  return Mivo::MgmtIntfId::isMgmtIntfId(intfId);
}

// ---- start-up ------------------------------------------------------------

void AclConfigSm::handleInitialized() {
  // The asserts state what the creator must supply: type ip or ipv6, and an interface config of
  // that same type.
  ACL_TRACE_SIG(8, "void Vantor::AclConfigSm::handleInitialized()");
  ZEL_ASSERT(aclType() == Acl::ip() || aclType() == Acl::ipv6());
  ZEL_ASSERT(intfConfig());
  ZEL_ASSERT(aclType() == intfConfig()->type());
  // The creator made the watchers of the four watched inputs; the member
  // watchers follow, each of which only traces while not initialized.
  doSyncAclConfig();
  // The interface and service watchers, and the marks taken from the control-plane status, must
  // all be in place before initializedIs(true), since the handlers started below may depend on
  // them.
  doSyncServiceAclVrfConfig();
  doSyncAclIntfConfig();
  syncCpAclMarks();
  initializedIs(true);
  // A handler may remove members: walk snapshots.
  std::vector<Zel::Ptr<ZelAclConfig>> acls;
  // The snapshot holds references, so a watcher that a handler removes from the collection stays
  // alive until its turn in the second loop.
  for (const auto& [name, w] : aclConfig_) acls.push_back(w);
  for (const auto& w : acls) w->handleInitialized();
  std::vector<Zel::Ptr<ZelAclIntfConfig>> directions;
  for (const auto& [direction, w] : aclIntfConfig_) directions.push_back(w);
  for (const auto& w : directions) w->handleInitialized();
  // Here a missing config does not count as per-VRF, unlike in perVrfMode(): without one, start-up
  // skips this pass.
  if (config() && config()->cpAclMode() == Acl::CpAclMode::perVrf) handleCpAcl();
}

void AclConfigSm::syncCpAclMarks() {
  ACL_TRACE_SIG(8, "void Vantor::AclConfigSm::syncCpAclMarks()");
  markPool_.syncCpAclMarks(cpStatus().ptr());
}

// ---- switches ------------------------------------------------------------

void AclConfigSm::onNotificationActiveIs(bool on) {
  // Member watchers are not among the machine's own inputs, so the switch has to be passed on to
  // each of the three collections by hand.
  for (auto& [name, w] : aclConfig_) w->hasNotificationActiveIs(on);
  for (auto& [vrf, w] : serviceAclVrfConfig_) w->hasNotificationActiveIs(on);
  for (auto& [direction, w] : aclIntfConfig_) w->hasNotificationActiveIs(on);
}

void AclConfigSm::onZombieIs(bool mark) {
  // Closing an ACL watcher re-applies through the programmers; it may not
  // change these collections, but walk snapshots all the same.
  std::vector<Zel::Ptr<ZelAclConfig>> acls;
  for (const auto& [name, w] : aclConfig_) acls.push_back(w);
  for (const auto& w : acls) w->zelDoZombieReactors(mark);
  std::vector<Zel::Ptr<ZelServiceAclVrfConfig>> vrfs;
  for (const auto& [vrf, w] : serviceAclVrfConfig_) vrfs.push_back(w);
  for (const auto& w : vrfs) w->zelDoZombieReactors(mark);
  for (auto& [direction, w] : aclIntfConfig_) w->zelDoZombieReactors(mark);
}

// ---- the per-ACL watchers --------------------------------------------------

Zel::Ptr<Acl::AclConfig> AclConfigSm::aclConfig(const Zel::Name& name) const {
  const Zel::Ptr<ZelAclConfig>* w = aclConfig_.lookup(name);
  return w ? Zel::constCast((*w)->notifier()) : nullptr;
}

// An ACL already known by name keeps its watcher, which is pointed at the new object; otherwise a
// watcher is made and filed. Null is refused with a range exception.
void AclConfigSm::aclConfigIs(const Zel::Ptr<Acl::AclConfig>& acl) {
  if (!acl) {
    Zel::throwRangeException(
        "null _aclConfig parameter to mutator for Vantor::AclConfigSm::aclConfig not allowed\"");
  }
  Zel::Ptr<ZelAclConfig> w;
  if (Zel::Ptr<ZelAclConfig>* cur = aclConfig_.lookup(acl->name())) {
    w = *cur;
    w->notifierIs(acl);
  } else {
    w = newAclConfig(acl);
  }
  // A watcher made or re-pointed while the machine is a zombie must take on that state as well, so
  // the mark is copied on both paths.
  w->zelDoZombieReactors(zombie());
}

Zel::Ptr<AclConfigSm::ZelAclConfig> AclConfigSm::newAclConfig(const Zel::Ptr<Acl::AclConfig>& acl) {
  // Its start-up (handleCurrCfg once initialized) runs before it joins.
  return newFiledWatcher<ZelAclConfig>(aclConfig_, acl->name(), acl, this);
}

// The entry leaves the collection before the watcher is retired, so a lookup made during
// retirement no longer finds it. `w` keeps the watcher alive meanwhile, and the watched ACL is
// read first so that it can be returned. An unknown name gives null.
Zel::Ptr<Acl::AclConfig> AclConfigSm::aclConfigDel(const Zel::Name& name) {
  auto old = aclConfig_.erase(name);
  if (!old) return nullptr;
  Zel::Ptr<ZelAclConfig> w = *old;
  Zel::Ptr<Acl::AclConfig> watched = Zel::constCast(w->notifier());
  Zel::retireWatcher(*w);
  return watched;
}

// The predicate reports every key as gone, which turns the sweep into a full clear.
void AclConfigSm::aclConfigDelAll() {
  delGone(
      aclConfig_, [](const Zel::Name&) { return false; },
      [this](const Zel::Name& n) { aclConfigDel(n); });
}

// Adds and re-points first, then sweeps. With ACLs a and b in the input and watchers for b and c,
// a gets a watcher, b is re-pointed and c is deleted. A null input returns early and leaves the
// existing watchers as they are.
void AclConfigSm::doSyncAclConfig() {
  const Zel::Ptr<Acl::AclTypeConfig> acls = ipConfig();
  if (!acls) return;
  for (const auto& [name, acl] : acls->aclMap()) {
    if (acl) aclConfigIs(acl);
  }
  // The sweep looks up the input by the watcher's key, which came from acl->name(). An ACL must
  // therefore be stored under its own name, or the watcher just made for it would be deleted here.
  // An entry holding null counts as gone.
  delGone(
      aclConfig_, [&](const Zel::Name& n) { return static_cast<bool>(acls->acl(n)); },
      [this](const Zel::Name& n) { aclConfigDel(n); });
}

// ---- the per-direction watchers ------------------------------------------

Zel::Ptr<Acl::AclIntf> AclConfigSm::aclIntfConfig(Acl::AclDirection direction) const {
  const Zel::Ptr<ZelAclIntfConfig>* w = aclIntfConfig_.lookup(direction);
  return w ? Zel::constCast((*w)->notifier()) : nullptr;
}

// Filed under the direction the object itself reports, with the same reuse and zombie rules as
// aclConfigIs().
void AclConfigSm::aclIntfConfigIs(const Zel::Ptr<Acl::AclIntf>& aclIntf) {
  if (!aclIntf) {
    Zel::throwRangeException(
        "null _aclIntfConfig parameter to mutator for Vantor::AclConfigSm::aclIntfConfig not "
        "allowed\"");
  }
  Zel::Ptr<ZelAclIntfConfig> w;
  if (Zel::Ptr<ZelAclIntfConfig>* cur = aclIntfConfig_.lookup(aclIntf->direction())) {
    w = *cur;
    w->notifierIs(aclIntf);
  } else {
    w = newAclIntfConfig(aclIntf);
  }
  w->zelDoZombieReactors(zombie());
}

Zel::Ptr<AclConfigSm::ZelAclIntfConfig> AclConfigSm::newAclIntfConfig(
    const Zel::Ptr<Acl::AclIntf>& aclIntf) {
  return newFiledWatcher<ZelAclIntfConfig>(aclIntfConfig_, aclIntf->direction(), aclIntf, this);
}

// Same order as aclConfigDel(): erase, read the watched object, then retire.
Zel::Ptr<Acl::AclIntf> AclConfigSm::aclIntfConfigDel(Acl::AclDirection direction) {
  auto old = aclIntfConfig_.erase(direction);
  if (!old) return nullptr;
  Zel::Ptr<ZelAclIntfConfig> w = *old;
  Zel::Ptr<Acl::AclIntf> watched = Zel::constCast(w->notifier());
  Zel::retireWatcher(*w);
  return watched;
}

void AclConfigSm::aclIntfConfigDelAll() {
  delGone(
      aclIntfConfig_, [](Acl::AclDirection) { return false; },
      [this](Acl::AclDirection d) { aclIntfConfigDel(d); });
}

// If the input holds only the outbound direction while both are watched, the outbound watcher is
// re-pointed and the inbound one deleted. Null bindings change nothing.
void AclConfigSm::doSyncAclIntfConfig() {
  const Zel::Ptr<Acl::IntfTypeConfig> bindings = intfConfig();
  if (!bindings) return;
  for (const auto& [direction, aclIntf] : bindings->intfMap()) {
    if (aclIntf) aclIntfConfigIs(aclIntf);
  }
  delGone(
      aclIntfConfig_, [&](Acl::AclDirection d) { return static_cast<bool>(bindings->intf(d)); },
      [this](Acl::AclDirection d) { aclIntfConfigDel(d); });
}

// ---- the per-VRF service ACL watchers --------------------------------------

Zel::Ptr<Acl::ServiceAclVrfConfig> AclConfigSm::serviceAclVrfConfig(const L3::VrfName& vrf) const {
  const Zel::Ptr<ZelServiceAclVrfConfig>* w = serviceAclVrfConfig_.lookup(vrf);
  return w ? Zel::constCast((*w)->notifier()) : nullptr;
}

// The key is the object's own vrfName(), which has to match its key in the control-plane config
// for doSyncServiceAclVrfConfig() to keep the watcher.
void AclConfigSm::serviceAclVrfConfigIs(const Zel::Ptr<Acl::ServiceAclVrfConfig>& vrfConfig) {
  if (!vrfConfig) {
    Zel::throwRangeException(
        "null _serviceAclVrfConfig parameter to mutator for "
        "Vantor::AclConfigSm::serviceAclVrfConfig not allowed\"");
  }
  Zel::Ptr<ZelServiceAclVrfConfig> w;
  if (Zel::Ptr<ZelServiceAclVrfConfig>* cur = serviceAclVrfConfig_.lookup(vrfConfig->vrfName())) {
    w = *cur;
    w->notifierIs(vrfConfig);
  } else {
    w = newServiceAclVrfConfig(vrfConfig);
  }
  w->zelDoZombieReactors(zombie());
}

Zel::Ptr<AclConfigSm::ZelServiceAclVrfConfig> AclConfigSm::newServiceAclVrfConfig(
    const Zel::Ptr<Acl::ServiceAclVrfConfig>& vrfConfig) {
  return newFiledWatcher<ZelServiceAclVrfConfig>(serviceAclVrfConfig_, vrfConfig->vrfName(),
                                                 vrfConfig, this);
}

Zel::Ptr<Acl::ServiceAclVrfConfig> AclConfigSm::serviceAclVrfConfigDel(const L3::VrfName& vrf) {
  auto old = serviceAclVrfConfig_.erase(vrf);
  if (!old) return nullptr;
  Zel::Ptr<ZelServiceAclVrfConfig> w = *old;
  Zel::Ptr<Acl::ServiceAclVrfConfig> watched = Zel::constCast(w->notifier());
  Zel::retireWatcher(*w);
  return watched;
}

void AclConfigSm::serviceAclVrfConfigDelAll() {
  delGone(
      serviceAclVrfConfig_, [](const L3::VrfName&) { return false; },
      [this](const L3::VrfName& v) { serviceAclVrfConfigDel(v); });
}

// Without a control-plane config the present watchers stay; they are not cleared.
void AclConfigSm::doSyncServiceAclVrfConfig() {
  const Zel::Ptr<Acl::CpAclTypeConfig> cp = cpConfig();
  if (!cp) return;
  for (const auto& [vrf, vrfConfig] : cp->serviceAclMap()) {
    if (vrfConfig) serviceAclVrfConfigIs(vrfConfig);
  }
  delGone(
      serviceAclVrfConfig_,
      [&](const L3::VrfName& v) { return static_cast<bool>(cp->serviceAcl(v)); },
      [this](const L3::VrfName& v) { serviceAclVrfConfigDel(v); });
}

// ---- the single watchers ---------------------------------------------------

void AclConfigSm::ZelIpConfig::onAcl(const Zel::Name& name) {
  // The notification carries just a name, so the input's present content decides: found means
  // added or replaced, not found means deleted.
  AclConfigSm* sm = owner();
  if (!sm || !notifier()) return;
  if (Zel::Ptr<Acl::AclConfig> acl = Zel::constCast(notifier())->acl(name)) {
    sm->aclConfigIs(acl);
  } else {
    sm->aclConfigDel(name);
  }
}

void AclConfigSm::ZelIpConfig::onAclzelImmediate() {
  // No key comes with this notification, so the whole collection is reconciled.
  if (owner() && notifier()) owner()->doSyncAclConfig();
}

void AclConfigSm::ZelIntfConfig::onIntf(const Acl::AclDirection& direction) {
  AclConfigSm* sm = owner();
  if (!sm || !notifier()) return;
  if (Zel::Ptr<Acl::AclIntf> aclIntf = Zel::constCast(notifier())->intf(direction)) {
    sm->aclIntfConfigIs(aclIntf);
  } else {
    sm->aclIntfConfigDel(direction);
  }
}

void AclConfigSm::ZelIntfConfig::onIntfzelImmediate() {
  if (owner() && notifier()) owner()->doSyncAclIntfConfig();
}

void AclConfigSm::ZelConfig::onCpAclMode() {
  // The change is dropped here when liveOwner() yields null.
  if (AclConfigSm* sm = liveOwner()) sm->handleCpAclMode();
}

void AclConfigSm::ZelCpConfig::onGlobalCpAcl(const L3::VrfName& vrf) {
  if (AclConfigSm* sm = liveOwner()) sm->handleGlobalCpAcl(vrf);
}

void AclConfigSm::ZelCpConfig::onCpAcl(const Mivo::IntfId& intfId) {
  if (AclConfigSm* sm = liveOwner()) sm->handleCpAcl(intfId);
}

void AclConfigSm::ZelCpConfig::onCpAclzelImmediate() {
  // Without an interface id the handler is not limited to one binding, unlike onCpAcl().
  if (AclConfigSm* sm = liveOwner()) sm->handleCpAcl();
}

void AclConfigSm::ZelCpConfig::onServiceAcl(const L3::VrfName& vrf) {
  AclConfigSm* sm = owner();
  if (!sm || !notifier()) return;
  if (Zel::Ptr<Acl::ServiceAclVrfConfig> vrfConfig = Zel::constCast(notifier())->serviceAcl(vrf)) {
    sm->serviceAclVrfConfigIs(vrfConfig);
  } else {
    sm->serviceAclVrfConfigDel(vrf);
  }
}

void AclConfigSm::ZelCpConfig::onServiceAclzelImmediate() {
  if (owner() && notifier()) owner()->doSyncServiceAclVrfConfig();
}

void AclConfigSm::ZelCpConfig::onNotifierIs() {
  // The global control-plane ACLs are not revisited.
  owner()->handleCpAcl();
  // Reconciles against the newly set config, so watchers of VRFs that it lacks are deleted.
  owner()->doSyncServiceAclVrfConfig();
}

void AclConfigSm::ZelDeviceIntfStatusDir::onIntfStatusAndDeviceName(const Mivo::IntfId& intfId) {
  if (AclConfigSm* sm = liveOwner()) sm->handleIntfStatusAndDeviceName(intfId);
}

// ---- creation --------------------------------------------------------------

Zel::Ptr<AclConfigSm> aclConfigSmFactory(
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::AclTypeConfig>& ipConfig,
    const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig, const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
    const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
    const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus,
    const Zel::Ptr<Interface::DeviceIntfStatusDir>& deviceIntfStatusDir, Acl::AclType aclType,
    AgentVrfObjects* agent) {
  // `agent` is a raw pointer and may be null as far as typeIptables() and intfVrf() are concerned.
  // `intfConfig` may not be: handleInitialized() asserts it and compares its type with `aclType`.
  return AclConfigSm::AclConfigSmIs(config, ipConfig, intfConfig, cpConfig, aclTypeStatus, cpStatus,
                                    deviceIntfStatusDir, aclType, agent);
}

}  // namespace Vantor

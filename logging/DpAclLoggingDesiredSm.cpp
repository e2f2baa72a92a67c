/*
 * Keeps two directories, one per direction, listing the interfaces that have an ACL bound, so that
 * they follow the ACL configuration. Watchers form a tree: the configuration, below it one watcher
 * per ACL type, and below that one per direction. A change of a single interface climbs from the
 * direction watcher to the state machine, which works out afresh whether the interface is bound
 * and adds or removes it. Watchers being set up or closed run the same check for the interfaces in
 * their tables.
 */
#include "logging/DpAclLoggingDesiredSm.h"

#include <vector>

#include "interface/PamDesiredIntfDir.h"
#include "model/Trace.h"
#include "zel/Exception.h"

namespace Vantor {

namespace {
constexpr const char* kTraceSource = "Vantor";
}

ZEL_STATE_MACHINE_DEFS(DpAclLoggingDesiredSm, VANTOR_DPACLLOGGINGDESIREDSM_INPUTS);

void DpAclLoggingDesiredSm::zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs) {
  attrs.push_back(Zel::watcherMapAttr<ZelSelf, &ZelSelf::intfTypeConfig_>("intfTypeConfig"));
}

DpAclLoggingDesiredSm::~DpAclLoggingDesiredSm() {
  // The close of every type watcher lists again what is bound and takes out
  // what is not; the directories keep their entries.
  zelDoZombieReactors(true);
  intfTypeConfigDelAll();
}

void DpAclLoggingDesiredSm::intfConfigIs(const Zel::Ptr<Acl::IntfConfig>& config) {
  if (!intfConfig_) {
    if (!config) return;
    // The first configuration gets a watcher that takes over the notification and zombie state of
    // the state machine. The sync comes last, as it creates the type watchers for what the
    // configuration already holds.
    intfConfig_ = Zel::make<ZelIntfConfig>(config, this);
    intfConfig_->hasNotificationActiveIs(hasNotificationActive());
    intfConfig_->zelDoZombieReactors(zombie());
    doSyncIntfTypeConfig();
    return;
  }
  if (!config) {
    // Clear the watcher before the sync: once intfConfig() is null, every type counts as gone and
    // its watcher is retired.
    intfConfig_ = nullptr;
    doSyncIntfTypeConfig();
    return;
  }
  intfConfig_->notifierIs(config);
}

// The answer is computed from the whole configuration and not from the change that led here, so
// callers need not say what changed. An interface stays listed while at least one type binds it in
// this direction: if Ethernet1 has both an IPv4 and an IPv6 ACL inbound and the IPv4 one goes, the
// IPv6 table still yields bound = true.
void DpAclLoggingDesiredSm::doCheckAclLoggingDesired(Acl::AclDirection direction,
                                                     const Mivo::IntfId& intfName) {
  ACL_TRACE_SIG(8,
                "void Vantor::DpAclLoggingDesiredSm::doCheckAclLoggingDesired(Acl::AclDirection, "
                "Mivo::IntfId)",
                "( " << intfName << " )");
  bool bound = false;
  if (const Zel::Ptr<Acl::IntfConfig> config = intfConfig()) {
    for (const auto& [type, typeConfig] : config->configMap()) {
      const Zel::Ptr<Acl::AclIntf> table = typeConfig->intf(direction);
      // An empty ACL name counts as no binding.
      if (table && !table->intf(intfName).empty()) {
        bound = true;
        break;
      }
    }
  }
  const bool ingress = direction == Acl::in();
  const char* dirName = ingress ? "desiredIngressIntfDir" : "desiredEgressIntfDir";
  // A null directory is tolerated: the decision is traced but not written.
  const Zel::Ptr<Interface::PamDesiredIntfDir>& dir =
      ingress ? desiredIngressIntfDir() : desiredEgressIntfDir();
  if (bound) {
    ACL_TRACE(8, "Adding " << intfName << " to " << dirName);
    if (dir) dir->intfDesiredIs(intfName, true);
  } else {
    ACL_TRACE(8, "Removing " << intfName << " from " << dirName);
    if (dir) dir->intfDesiredDel(intfName);
  }
}

// ---- the per-type watchers -------------------------------------------------------

void DpAclLoggingDesiredSm::ZelIntfConfig::onConfig(const Acl::AclType& type) {
  DpAclLoggingDesiredSm* sm = liveOwner();
  if (!sm) return;
  const Zel::PtrConst<Acl::IntfConfig> config = notifier();
  if (!config) return;
  // One handler serves arrival, replacement and removal: it looks up what the configuration holds
  // now for the type and brings the watcher in line with that.
  if (Zel::Ptr<Acl::IntfTypeConfig> typeConfig = config->config(type)) {
    sm->intfTypeConfigIs(typeConfig);
  } else {
    sm->intfTypeConfigDel(type);
  }
}

void DpAclLoggingDesiredSm::doSyncIntfTypeConfig() {
  const Zel::Ptr<Acl::IntfConfig> config = intfConfig();
  if (config) {
    for (const auto& [type, typeConfig] : config->configMap()) intfTypeConfigIs(typeConfig);
  }
  // The types are collected first because intfTypeConfigDel erases from the map this loop walks.
  std::vector<Acl::AclType> gone;
  for (const auto& [type, w] : intfTypeConfig_) {
    if (!config || !config->config(type)) gone.push_back(type);
  }
  for (Acl::AclType type : gone) intfTypeConfigDel(type);
}

Zel::Ptr<DpAclLoggingDesiredSm::ZelIntfTypeConfig> DpAclLoggingDesiredSm::intfTypeConfig(
    Acl::AclType type) const {
  const Zel::Ptr<ZelIntfTypeConfig>* w = intfTypeConfig_.lookup(type);
  return w ? *w : nullptr;
}

void DpAclLoggingDesiredSm::intfTypeConfigIs(const Zel::Ptr<Acl::IntfTypeConfig>& intfTypeConfig) {
  if (!intfTypeConfig) {
    Zel::throwNullArgument("intfTypeConfig", "Vantor::DpAclLoggingDesiredSm::intfTypeConfig");
  }
  Zel::Ptr<ZelIntfTypeConfig> w;
  if (Zel::Ptr<ZelIntfTypeConfig>* cur = intfTypeConfig_.lookup(intfTypeConfig->type())) {
    w = *cur;
    // Another configuration of the type: its tables reconciled, nothing checked.
    w->notifierIs(intfTypeConfig);
  } else {
    w = Zel::make<ZelIntfTypeConfig>(intfTypeConfig, this);
    w->hasNotificationActiveIs(hasNotificationActive());
    intfTypeConfig_.insert_or_assign(intfTypeConfig->type(), w);
    // The constructor only sets up the direction watchers. The interfaces already bound are
    // checked here, after the new watcher has been stored.
    w->handleInitialized();
  }
  w->zelDoZombieReactors(zombie());
}

Zel::Ptr<Acl::IntfTypeConfig> DpAclLoggingDesiredSm::intfTypeConfigDel(Acl::AclType type) {
  // The map entry goes first, while w keeps the watcher alive until its close has run. A type
  // without a watcher gives null.
  auto old = intfTypeConfig_.erase(type);
  if (!old) return nullptr;
  Zel::Ptr<ZelIntfTypeConfig> w = *old;
  Zel::Ptr<Acl::IntfTypeConfig> watched = Zel::constCast(w->notifier());
  // Marking it doomed runs its close: its interfaces are checked without it.
  Zel::retireWatcher(*w);
  return watched;
}

void DpAclLoggingDesiredSm::intfTypeConfigDelAll() {
  std::vector<Acl::AclType> all;
  for (const auto& [type, w] : intfTypeConfig_) all.push_back(type);
  for (Acl::AclType type : all) intfTypeConfigDel(type);
}

void DpAclLoggingDesiredSm::onNotificationActiveIs(bool on) {
  // A zombie watcher stays silent even when notifications are switched on.
  for (auto& [type, w] : intfTypeConfig_) w->hasNotificationActiveIs(on && !w->zombie());
}

void DpAclLoggingDesiredSm::onZombieIs(bool mark) {
  // Marking a watcher runs its close and the checks in it, so the loop walks a copy that holds its
  // own references and does not depend on the map staying unchanged.
  std::vector<Zel::Ptr<ZelIntfTypeConfig>> all;
  for (const auto& [type, w] : intfTypeConfig_) all.push_back(w);
  for (const auto& w : all) w->zelDoZombieReactors(mark);
}

DpAclLoggingDesiredSm::ZelIntfTypeConfig::ZelIntfTypeConfig(
    const Zel::Ptr<Acl::IntfTypeConfig>& config, DpAclLoggingDesiredSm* sm)
    : Watcher(config, sm) {
  doSyncAclIntf();
}

DpAclLoggingDesiredSm::ZelIntfTypeConfig::~ZelIntfTypeConfig() { aclIntfDelAll(); }

void DpAclLoggingDesiredSm::ZelIntfTypeConfig::handleInitialized() {
  ACL_TRACE_SIG(8, "void Vantor::DpAclLoggingDesiredSm::ZelIntfTypeConfig::handleInitialized()");
  initializedIs(true);
  doCheckAll();
}

void DpAclLoggingDesiredSm::ZelIntfTypeConfig::doClose() {
  ACL_TRACE_SIG(8, "void Vantor::DpAclLoggingDesiredSm::ZelIntfTypeConfig::doClose()");
  // The check asks the configuration, not this watcher. If the type has already left it, its
  // interfaces are removed unless another type binds them; if the type is still there, they stay
  // listed.
  doCheckAll();
}

void DpAclLoggingDesiredSm::ZelIntfTypeConfig::doCheckAll() {
  DpAclLoggingDesiredSm* sm = owner();
  const Zel::PtrConst<Acl::IntfTypeConfig> config = notifier();
  if (!sm || !config) return;
  // A check writes only the directories, never these tables, but the
  // interfaces are collected first all the same.
  std::vector<std::pair<Acl::AclDirection, Mivo::IntfId>> checks;
  for (const auto& [direction, table] : config->intfMap()) {
    for (const auto& [intf, name] : table->intfMap()) checks.emplace_back(direction, intf);
  }
  for (const auto& [direction, intf] : checks) sm->doCheckAclLoggingDesired(direction, intf);
}

void DpAclLoggingDesiredSm::ZelIntfTypeConfig::zelDoZombieReactors(bool mark) {
  // An unchanged mark ends here, so the close and its checks run once per change. The direction
  // watchers are marked before this one, and the checks come last. Clearing the mark runs the
  // checks too.
  if (mark == zombie()) return;
  for (auto& [direction, w] : aclIntf_) w->zelDoZombieReactors(mark);
  Watcher::zelDoZombieReactors(mark);
  doClose();
}

void DpAclLoggingDesiredSm::ZelIntfTypeConfig::hasNotificationActiveIs(bool active) {
  Watcher::hasNotificationActiveIs(active);
  // The direction watchers follow this one, except that zombies remain off.
  for (auto& [direction, w] : aclIntf_) w->hasNotificationActiveIs(active && !w->zombie());
}

void DpAclLoggingDesiredSm::ZelIntfTypeConfig::onIntf(const Acl::AclDirection& direction) {
  if (zombie() || !owner()) return;
  const Zel::PtrConst<Acl::IntfTypeConfig> config = notifier();
  if (!config) return;
  if (Zel::Ptr<Acl::AclIntf> table = config->intf(direction)) {
    aclIntfIs(table);
  } else {
    aclIntfDel(direction);
  }
}

void DpAclLoggingDesiredSm::ZelIntfTypeConfig::doSyncAclIntf() {
  const Zel::PtrConst<Acl::IntfTypeConfig> config = notifier();
  if (config) {
    for (const auto& [direction, table] : config->intfMap()) aclIntfIs(table);
  }
  // Directions that have lost their table are gathered first, since aclIntfDel changes the map.
  // Without a configuration all of them go.
  std::vector<Acl::AclDirection> gone;
  for (const auto& [direction, w] : aclIntf_) {
    if (!config || !config->intf(direction)) gone.push_back(direction);
  }
  for (Acl::AclDirection direction : gone) aclIntfDel(direction);
}

Zel::Ptr<DpAclLoggingDesiredSm::ZelIntfTypeConfig::ZelAclIntf>
DpAclLoggingDesiredSm::ZelIntfTypeConfig::aclIntf(Acl::AclDirection direction) const {
  const Zel::Ptr<ZelAclIntf>* w = aclIntf_.lookup(direction);
  return w ? *w : nullptr;
}

void DpAclLoggingDesiredSm::ZelIntfTypeConfig::aclIntfIs(const Zel::Ptr<Acl::AclIntf>& aclIntf) {
  if (!aclIntf) {
    Zel::throwNullArgument("aclIntf", "Vantor::DpAclLoggingDesiredSm::ZelIntfTypeConfig::aclIntf");
  }
  Zel::Ptr<ZelAclIntf> w;
  // There is one watcher per direction: a replacement table is handed to the existing watcher, and
  // only a new direction creates one. Either way the watcher ends with the zombie state of its
  // parent.
  if (Zel::Ptr<ZelAclIntf>* cur = aclIntf_.lookup(aclIntf->direction())) {
    w = *cur;
    w->notifierIs(aclIntf);
  } else {
    w = Zel::make<ZelAclIntf>(aclIntf, this);
    w->hasNotificationActiveIs(hasNotificationActive());
    aclIntf_.insert_or_assign(aclIntf->direction(), w);
  }
  w->zelDoZombieReactors(zombie());
}

Zel::Ptr<Acl::AclIntf> DpAclLoggingDesiredSm::ZelIntfTypeConfig::aclIntfDel(
    Acl::AclDirection direction) {
  auto old = aclIntf_.erase(direction);
  if (!old) return nullptr;
  // This reference keeps the erased watcher alive while it is retired.
  Zel::Ptr<ZelAclIntf> w = *old;
  Zel::Ptr<Acl::AclIntf> watched = Zel::constCast(w->notifier());
  Zel::retireWatcher(*w);
  return watched;
}

void DpAclLoggingDesiredSm::ZelIntfTypeConfig::aclIntfDelAll() {
  std::vector<Acl::AclDirection> all;
  for (const auto& [direction, w] : aclIntf_) all.push_back(direction);
  for (Acl::AclDirection direction : all) aclIntfDel(direction);
}

void DpAclLoggingDesiredSm::ZelIntfTypeConfig::ZelAclIntf::onIntf(const Mivo::IntfId& intf) {
  ZelIntfTypeConfig* typeWatcher = liveOwner();
  // The check belongs to the state machine two levels up, so both links must still be there. The
  // notification names only the interface; the direction comes from the watched table.
  if (!typeWatcher || !typeWatcher->owner()) return;
  const Zel::PtrConst<Acl::AclIntf> table = notifier();
  if (!table) return;
  typeWatcher->owner()->doCheckAclLoggingDesired(table->direction(), intf);
}

Zel::Ptr<DpAclLoggingDesiredSm> dpAclLoggingDesiredSmFactory(
    const Zel::Ptr<Acl::IntfConfig>& intfConfig,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& desiredIngressIntfDir,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& desiredEgressIntfDir) {
  return DpAclLoggingDesiredSm::DpAclLoggingDesiredSmIs(intfConfig, desiredIngressIntfDir,
                                                        desiredEgressIntfDir);
}

}  // namespace Vantor

// Service ACL watchers: one per VRF's service ACL configuration, one per
// service. A change of one service rebuilds only that service's chains in
// that VRF, never the VRF's whole rule set. A new service applies nothing
// (the programmer applies every service whenever it rebuilds); a removed
// service, or every service of a removed VRF configuration, is applied once
// more through its close, with the VRF still known, so that its chains
// follow the configuration as it then stands.

#include <vector>

#include "config/AclConfigSmWatchers.h"
#include "iptables/AclTypeIptables.h"
#include "iptables/Iptables.h"
#include "model/Trace.h"
#include "zel/Exception.h"

namespace Vantor {

namespace {
constexpr const char* kTraceSource = "Vantor";
}  // namespace

using ZelServiceAclConfig = AclConfigSm::ZelServiceAclVrfConfig::ZelServiceAclConfig;

// ---- per VRF -----------------------------------------------------------------

AclConfigSm::ZelServiceAclVrfConfig::ZelServiceAclVrfConfig(
    const Zel::Ptr<Acl::ServiceAclVrfConfig>& vrfConfig, AclConfigSm* sm)
    : Watcher(vrfConfig, sm) {
  // Services configured before this watcher existed get their watchers here. The service map is a
  // member and already constructed when the body runs, so it can be filled.
  doSyncServices();
}

AclConfigSm::ZelServiceAclVrfConfig::~ZelServiceAclVrfConfig() {
  // Closing comes first because each service reaches the programmers through this object. The
  // owner pointers are cleared afterwards, since a service watcher still held elsewhere would
  // otherwise keep a raw pointer to a destroyed owner.
  if (!zombie()) zelDoZombieReactors(true);
  for (auto& [name, w] : serviceAclConfig_) w->ownerIs(nullptr);
}

L3::VrfName AclConfigSm::ZelServiceAclVrfConfig::vrfName() const {
  return notifier() ? notifier()->vrfName() : L3::VrfName();
}

void AclConfigSm::ZelServiceAclVrfConfig::serviceAclConfigIs(
    const Zel::Ptr<Acl::ServiceAclConfig>& service) {
  // Rejected before the map is touched, as the name used for the key is read from the service.
  if (!service) {
    Zel::throwRangeException(
        "null _serviceAclConfig parameter to mutator for "
        "Vantor::AclConfigSm::ZelServiceAclVrfConfig::serviceAclConfig not allowed\"");
  }
  Zel::Ptr<ZelServiceAclConfig> w;
  // A service already filed under this name keeps its watcher and is only re-pointed, so replacing
  // its configuration object does not run a close.
  if (Zel::Ptr<ZelServiceAclConfig>* cur = serviceAclConfig_.lookup(service->name())) {
    w = *cur;
    w->notifierIs(service);
  } else {
    w = newServiceAclConfig(service);
  }
  // Made under a watcher that is being removed, it closes at once.
  w->zelDoZombieReactors(zombie());
}

Zel::Ptr<AclConfigSm::ZelServiceAclVrfConfig::ZelServiceAclConfig>
AclConfigSm::ZelServiceAclVrfConfig::newServiceAclConfig(
    const Zel::Ptr<Acl::ServiceAclConfig>& service) {
  return newFiledWatcher<ZelServiceAclConfig>(serviceAclConfig_, service->name(), service, this);
}

Zel::Ptr<Acl::ServiceAclConfig> AclConfigSm::ZelServiceAclVrfConfig::serviceAclConfigDel(
    const Zel::Name& name) {
  // The entry leaves the map before the watcher is retired, and the local pointer keeps the
  // watcher usable meanwhile. The watched object is read before retirement so that it can still be
  // returned. An unknown name changes nothing and gives null.
  auto old = serviceAclConfig_.erase(name);
  if (!old) return nullptr;
  Zel::Ptr<ZelServiceAclConfig> w = *old;
  Zel::Ptr<Acl::ServiceAclConfig> watched = Zel::constCast(w->notifier());
  Zel::retireWatcher(*w);
  return watched;
}

void AclConfigSm::ZelServiceAclVrfConfig::serviceAclConfigDelAll() {
  for (auto it = serviceAclConfig_.begin(); it != serviceAclConfig_.end();) {
    // The name is copied and the iterator advanced before the erase, because erasing destroys the
    // entry that holds the key and invalidates an iterator standing on it.
    const Zel::Name name = it->first;
    ++it;
    serviceAclConfigDel(name);
  }
}

// Reconciles in two passes. With watchers for a and b and a configuration of b and c, the first
// pass re-points b and makes c, and the second removes a. Without a configuration object the
// existing watchers are left as they are.
void AclConfigSm::ZelServiceAclVrfConfig::doSyncServices() {
  const Zel::PtrConst<Acl::ServiceAclVrfConfig> vrfConfig = notifier();
  if (!vrfConfig) return;
  for (const auto& [name, service] : vrfConfig->serviceMap()) {
    if (service) serviceAclConfigIs(service);
  }
  for (auto it = serviceAclConfig_.begin(); it != serviceAclConfig_.end();) {
    const Zel::Name name = it->first;
    ++it;
    if (!vrfConfig->serviceHas(name)) serviceAclConfigDel(name);
  }
}

void AclConfigSm::ZelServiceAclVrfConfig::onService(const Zel::Name& name) {
  const Zel::PtrConst<Acl::ServiceAclVrfConfig> vrfConfig = notifier();
  if (!vrfConfig) return;
  // Decides from the configuration as it stands now, not from the kind of change: a service that
  // is present is added or re-pointed, an absent one is dropped.
  if (Zel::Ptr<Acl::ServiceAclConfig> service = Zel::constCast(vrfConfig)->service(name)) {
    serviceAclConfigIs(service);
  } else {
    serviceAclConfigDel(name);
  }
}

void AclConfigSm::ZelServiceAclVrfConfig::onServicezelImmediate() { doSyncServices(); }

void AclConfigSm::ZelServiceAclVrfConfig::hasNotificationActiveIs(bool on) {
  Watcher::hasNotificationActiveIs(on);
  // Service watchers have notifiers of their own, so switching only this watcher would leave them
  // reacting.
  for (auto& [name, w] : serviceAclConfig_) w->hasNotificationActiveIs(on);
}

void AclConfigSm::ZelServiceAclVrfConfig::zelDoZombieReactors(bool mark) {
  // Repeating the same mark is a no-op, so the destructor and an earlier removal do not both close
  // the services.
  if (mark == zombie()) return;
  // Calls the base version on purpose: the override would also switch the services, which do that
  // themselves as they are marked below.
  if (notifierBase()) Watcher::hasNotificationActiveIs(!mark);
  // Each service closes, and so is applied, while its VRF is still known.
  std::vector<Zel::Ptr<ZelServiceAclConfig>> services;
  // Walks a copy of the pointers, so a change to the map during a close cannot upset the loop.
  for (const auto& [name, w] : serviceAclConfig_) services.push_back(w);
  for (const auto& w : services) w->zelDoZombieReactors(mark);
  zombieIs(mark);
}

// ---- per service -------------------------------------------------------------

ZelServiceAclConfig::ZelServiceAclConfig(const Zel::Ptr<Acl::ServiceAclConfig>& service,
                                         ZelServiceAclVrfConfig* owner)
    : Watcher(service, owner), name_(service->name()) {}

ZelServiceAclConfig::~ZelServiceAclConfig() {
  if (!zombie()) zelDoZombieReactors(true);
}

void ZelServiceAclConfig::onPort() {
  if (liveOwner()) handlePort();
}
void ZelServiceAclConfig::onSport() {
  if (liveOwner()) handleSport();
}
void ZelServiceAclConfig::onAclName() {
  if (liveOwner()) handleServiceAclName();
}
void ZelServiceAclConfig::onDefaultAction() {
  if (liveOwner()) handleDefaultAction();
}

// Any setting may differ on the new object, so each handler runs, and each rebuilds the service.
// The zombie test is repeated because an earlier handler may have led to this watcher's removal.
void ZelServiceAclConfig::onNotifierIs() {
  handlePort();
  if (!zombie()) handleDefaultAction();
  if (!zombie()) handleSport();
  if (!zombie()) handleServiceAclName();
}

// Notifications stop before the close, so a change cannot trigger another apply in the middle of
// it. The mark is set last.
void ZelServiceAclConfig::zelDoZombieReactors(bool mark) {
  if (mark == zombie()) return;
  if (notifierBase()) hasNotificationActiveIs(!mark);
  doClose();
  zombieIs(mark);
}

void ZelServiceAclConfig::handlePort() {
  ACL_TRACE_SIG(
      8, "void Vantor::AclConfigSm::ZelServiceAclVrfConfig::ZelServiceAclConfig::handlePort()");
  applyServiceAcl();
}
void ZelServiceAclConfig::handleSport() {
  ACL_TRACE_SIG(
      8, "void Vantor::AclConfigSm::ZelServiceAclVrfConfig::ZelServiceAclConfig::handleSport()");
  applyServiceAcl();
}
void ZelServiceAclConfig::handleServiceAclName() {
  ACL_TRACE_SIG(
      8,
      "void "
      "Vantor::AclConfigSm::ZelServiceAclVrfConfig::ZelServiceAclConfig::handleServiceAclName()");
  applyServiceAcl();
}
void ZelServiceAclConfig::handleDefaultAction() {
  ACL_TRACE_SIG(
      8,
      "void "
      "Vantor::AclConfigSm::ZelServiceAclVrfConfig::ZelServiceAclConfig::handleDefaultAction()");
  applyServiceAcl();
}

// Removes no chains itself; it runs the ordinary apply once more and skips it if the owner, the
// machine or its programmers are gone.
void ZelServiceAclConfig::doClose() {
  ACL_TRACE_SIG(8,
                "void Vantor::AclConfigSm::ZelServiceAclVrfConfig::ZelServiceAclConfig::doClose()");
  ZelServiceAclVrfConfig* vrfWatcher = owner();
  AclConfigSm* sm = vrfWatcher ? vrfWatcher->owner() : nullptr;
  if (sm && sm->typeIptables()) applyServiceAcl();
}

void ZelServiceAclConfig::applyServiceAcl() {
  // The owner chain may be cut at either level during teardown, so both steps tolerate null and
  // the VRF falls back to a default name for the trace.
  ZelServiceAclVrfConfig* vrfWatcher = owner();
  AclConfigSm* sm = vrfWatcher ? vrfWatcher->owner() : nullptr;
  const L3::VrfName vrf = vrfWatcher ? vrfWatcher->vrfName() : L3::VrfName();
  ACL_TRACE_SIG(
      8, "void Vantor::AclConfigSm::ZelServiceAclVrfConfig::ZelServiceAclConfig::applyServiceAcl()",
      ", vrf " << vrf << ", name " << name_);
  if (!sm) return;
  const Zel::Ptr<AclTypeIptables> programmers = sm->typeIptables();
  // A VRF without a programmer yet applies every service when it gets one.
  const Zel::Ptr<Iptables> iptables = programmers ? programmers->iptables(vrf) : nullptr;
  if (!iptables) return;
  // Both branches pass just this service's name. It was copied at construction, so it is available
  // even if the watched object is gone.
  if (sm->perVrfMode()) {
    iptables->doApplyServiceAcl(name_);
  } else {
    iptables->doApplyGlobalServiceAcl(name_);
  }
}

}  // namespace Vantor

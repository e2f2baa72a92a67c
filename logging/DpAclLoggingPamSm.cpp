/*
 * Gives each packet-access device in a collection its own watcher and limits how many packets each
 * may have handled per period. A change in the collection reaches the watcher map one interface at
 * a time or through a full reconciliation, both ending in the same add and delete methods. A
 * readable device runs its watcher's packet pipeline, which counts packets and pauses the device
 * once over the limit; the clock tick zeroes the counts and lets the devices be read again.
 * Start-up needs its order: the clock comes first, then the device watchers, then the first
 * period. Notification state and the zombie mark are passed down to the watchers owned.
 */
#include "logging/DpAclLoggingPamSm.h"

#include <cmath>
#include <vector>

#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "interface/EthDevPam.h"
#include "interface/EthDevPamCollection.h"
#include "logging/NflogSocket.h"
#include "model/Trace.h"
#include "packet/PktManager.h"
#include "zel/ActivityFacility.h"
#include "zel/FileDescriptor.h"
#include "zel/Time.h"

namespace Vantor {

namespace {
constexpr const char* kTraceSource = "Vantor";
}

// The event names just the interface, so the collection's present entry decides: a device adds or
// re-points its watcher, none removes it. Added, replaced and removed entries thus share one path.
void DpAclLoggingPamSm::ZelPamCollection::onIntfPam(const Mivo::IntfId& intf) {
  DpAclLoggingPamSm* sm = liveOwner();
  if (!sm) return;
  const Zel::PtrConst<Interface::EthDevPamCollection> collection = notifier();
  if (!collection) return;
  if (Zel::Ptr<Mivo::Pam> device = collection->intfPam(intf)) {
    sm->intfPamIs(intf, device);
  } else {
    sm->intfPamDel(intf);
  }
}

void DpAclLoggingPamSm::ZelPamCollection::onIntfPamzelImmediate() {
  if (DpAclLoggingPamSm* sm = liveOwner()) sm->doSyncIntfPam();
}

ZEL_STATE_MACHINE_DEFS(DpAclLoggingPamSm, VANTOR_DPACLLOGGINGPAMSM_INPUTS);

DpAclLoggingPamSm::~DpAclLoggingPamSm() {
  // Runs while the clock and device watchers still exist. The device watchers are then retired one
  // by one, because another holder of a pointer could keep one alive beyond the map.
  zelDoZombieReactors(true);
  rateLimitClock_ = nullptr;
  intfPamDelAll();
}

void DpAclLoggingPamSm::handleInitialized() {
  ACL_TRACE_SIG(8, "void Vantor::DpAclLoggingPamSm::handleInitialized()");
  rateLimitClockIs(Zel::ActivityFacility::clock());
  doSyncIntfPam();
  initializedIs(true);
  // Called by hand because a new clock watcher is armed for infinity: without this call no tick
  // would come and no paused device would be resumed.
  handleRateLimitClock();
  Mivo::globalPktManager()->pktSizeIs(kPktSize);
  netlinkFdIs();
}

void DpAclLoggingPamSm::zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs) {
  // The watchers owned, each walked as what it watches.
  attrs.push_back(
      {"rateLimitClock", nullptr, nullptr,
       [](const Zel::Notifier* o, const Zel::AttrVisitor& visit) {
         visit({"rateLimitClock", static_cast<const ZelSelf*>(o)->rateLimitClock().ptr(), nullptr});
       }});
  attrs.push_back(Zel::watcherMapAttr<ZelSelf, &ZelSelf::intfPam_>("intfPam"));
  attrs.push_back(
      {"netlinkFd", nullptr, nullptr, [](const Zel::Notifier* o, const Zel::AttrVisitor& visit) {
         visit({"netlinkFd", static_cast<const ZelSelf*>(o)->netlinkFd().ptr(), nullptr});
       }});
  attrs.push_back({"rxRateLimitMax",
                   [](const Zel::Notifier* o) -> Zel::String8 {
                     return Zel::valueToStrep(static_cast<const ZelSelf*>(o)->rxRateLimitMax());
                   },
                   [](Zel::Notifier* o, const Zel::String8& text) {
                     static_cast<ZelSelf*>(o)->rxRateLimitMaxIs(
                         Zel::strepToValue<uint32_t>(text, "uint32_t"));
                   }});
  attrs.push_back({"rxRateLimitPeriod",
                   [](const Zel::Notifier* o) -> Zel::String8 {
                     return Zel::valueToStrep(static_cast<const ZelSelf*>(o)->rxRateLimitPeriod());
                   },
                   [](Zel::Notifier* o, const Zel::String8& text) {
                     // No range check at this point; a period that is too short is replaced when
                     // the next tick is armed.
                     static_cast<ZelSelf*>(o)->rxRateLimitPeriodIs(
                         Zel::strepToValue<double>(text, "double"));
                   }});
  attrs.push_back({"netlinkSocketPtr",
                   [](const Zel::Notifier* o) -> Zel::String8 {
                     return Zel::valueToStrepOfRawPtr(
                         static_cast<const ZelSelf*>(o)->netlinkSocketPtr());
                   },
                   nullptr});
  attrs.push_back({"netlinkFdEnabled",
                   [](const Zel::Notifier* o) -> Zel::String8 {
                     return Zel::valueToStrep(static_cast<const ZelSelf*>(o)->netlinkFdEnabled());
                   },
                   nullptr});
  attrs.push_back({"initialized",
                   [](const Zel::Notifier* o) -> Zel::String8 {
                     return Zel::valueToStrep(static_cast<const ZelSelf*>(o)->initialized());
                   },
                   nullptr});
}

// ---- the collection ----------------------------------------------------------

void DpAclLoggingPamSm::pamCollectionIs(
    const Zel::Ptr<Interface::EthDevPamCollection>& collection) {
  if (!pamCollection_) {
    if (!collection) return;
    pamCollection_ = Zel::make<ZelPamCollection>(collection, this);
    pamCollection_->hasNotificationActiveIs(hasNotificationActive());
    pamCollection_->zelDoZombieReactors(zombie());
    doSyncIntfPam();
    return;
  }
  if (!collection) {
    // Cleared before the reconciliation, which then finds no collection and drops the device
    // watchers.
    pamCollection_ = nullptr;
    doSyncIntfPam();
    return;
  }
  // The same collection again does nothing; another one reconciles.
  pamCollection_->notifierIs(collection);
}

// Adds and re-points first, then removes. With watchers for A and B and a collection of B and C, B
// is re-pointed, C is made and A is dropped. Running it again without a change leaves the same
// set.
void DpAclLoggingPamSm::doSyncIntfPam() {
  const Zel::Ptr<Interface::EthDevPamCollection> collection = pamCollection();
  if (collection) {
    for (const auto& [intf, device] : collection->intfPamMap()) intfPamIs(intf, device);
  }
  // Names are gathered first because intfPamDel erases from the map this loop walks.
  std::vector<Mivo::IntfId> gone;
  for (const auto& [intf, w] : intfPam_) {
    if (!collection || !collection->intfPam(intf)) gone.push_back(intf);
  }
  for (const Mivo::IntfId& intf : gone) intfPamDel(intf);
}

Zel::PtrConst<Mivo::Pam> DpAclLoggingPamSm::intfPam(const Mivo::IntfId& intf) const {
  const Zel::Ptr<ZelIntfPam>* w = intfPam_.lookup(intf);
  return w ? (*w)->intfPam() : nullptr;
}

Zel::Ptr<DpAclLoggingPamSm::ZelIntfPam> DpAclLoggingPamSm::zelIntfPam(
    const Mivo::IntfId& intf) const {
  const Zel::Ptr<ZelIntfPam>* w = intfPam_.lookup(intf);
  return w ? *w : nullptr;
}

// A null device makes no new watcher, but an existing one is re-pointed to null and stays in the
// map until intfPamDel.
void DpAclLoggingPamSm::intfPamIs(const Mivo::IntfId& intf, const Zel::Ptr<Mivo::Pam>& device) {
  Zel::Ptr<ZelIntfPam> w;
  if (Zel::Ptr<ZelIntfPam>* cur = intfPam_.lookup(intf)) {
    w = *cur;
    // Another device: re-pointed, counters kept, its pipeline run once.
    w->notifierIs(device);
  } else {
    if (!device) return;
    w = Zel::make<ZelIntfPam>(device, intf, this);
    w->hasNotificationActiveIs(hasNotificationActive());
    intfPam_.insert_or_assign(intf, w);
  }
  w->zelDoZombieReactors(zombie());
}

Zel::PtrConst<Mivo::Pam> DpAclLoggingPamSm::intfPamDel(const Mivo::IntfId& intf) {
  // Out of the map before it is retired, so a lookup made during the retirement no longer finds
  // it. The device is read beforehand too, so the result does not depend on what retiring leaves
  // behind.
  auto old = intfPam_.erase(intf);
  if (!old) return nullptr;
  Zel::Ptr<ZelIntfPam> w = *old;
  Zel::PtrConst<Mivo::Pam> device = w->intfPam();
  Zel::retireWatcher(*w);
  return device;
}

void DpAclLoggingPamSm::intfPamDelAll() {
  std::vector<Mivo::IntfId> all;
  for (const auto& [intf, w] : intfPam_) all.push_back(intf);
  for (const Mivo::IntfId& intf : all) intfPamDel(intf);
}

void DpAclLoggingPamSm::onNotificationActiveIs(bool on) {
  // A zombie watcher stays off even when notifications are turned on for the whole logger.
  for (auto& [intf, w] : intfPam_) w->hasNotificationActiveIs(on && !w->zombie());
  if (rateLimitClock_) rateLimitClock_->hasNotificationActiveIs(on && !rateLimitClock_->zombie());
}

void DpAclLoggingPamSm::onZombieIs(bool mark) {
  for (auto& [intf, w] : intfPam_) w->zelDoZombieReactors(mark);
  if (rateLimitClock_) rateLimitClock_->zelDoZombieReactors(mark);
}

// ---- the rate-limit clock ------------------------------------------------------

Zel::Ptr<Zel::Clock> DpAclLoggingPamSm::rateLimitClock() const {
  return rateLimitClock_ ? Zel::constCast(rateLimitClock_->notifier()) : nullptr;
}

void DpAclLoggingPamSm::rateLimitClockIs(const Zel::Ptr<Zel::Clock>& clock) {
  if (!clock) {
    rateLimitClock_ = nullptr;
    return;
  }
  if (rateLimitClock_) {
    // Another clock ticks at once (onNotifierIs); the same one does nothing.
    rateLimitClock_->notifierIs(clock);
    return;
  }
  Zel::Ptr<ZelRateLimitClock> w = Zel::make<ZelRateLimitClock>(clock, this);
  // Not armed until the first period begins.
  w->timeMinIs(HUGE_VAL);
  w->hasNotificationActiveIs(hasNotificationActive());
  w->zelDoZombieReactors(zombie());
  rateLimitClock_ = w;
}

// Gives 0 without a clock, and infinity while the clock is not yet armed.
double DpAclLoggingPamSm::rateLimitTime() const {
  return rateLimitClock_ ? rateLimitClock_->timeMin() : 0.0;
}

void DpAclLoggingPamSm::handleRateLimitClock() {
  ACL_TRACE(9, static_cast<const void*>(this) << "::handleRateLimitClock( )");
  for (auto& [intf, w] : intfPam_) {
    // Zeroed before reading resumes, or the next packet would still count as over the limit. With
    // a maximum of 100, packets 1 to 100 are decoded; number 101 is read, dropped and pauses the
    // device until this point.
    w->rxPktsIs(0);
    w->deviceReadableIs(true);
  }
  if (!rateLimitClock_) return;
  double period = rxRateLimitPeriod_;
  // Also false for a NaN: a period the clock cannot tick by.
  if (!(period >= kMinRateLimitPeriod)) {
    ACL_TRACE(0, "Rate-limit period of " << period << " seconds is too short; using "
                                         << kMinRateLimitPeriod << " seconds");
    // Replaces the local copy alone: the configured period stays as it was, and the trace repeats
    // on each tick.
    period = kMinRateLimitPeriod;
  }
  // Counted from now, not from the missed deadline: with a period of 5, a tick due at 100 but
  // handled at 102 arms 107, so late ticks don't bunch up.
  rateLimitClock_->timeMinIs(Zel::System::currentTime() + period);
}

void DpAclLoggingPamSm::ZelRateLimitClock::onTime() {
  if (DpAclLoggingPamSm* sm = liveOwner()) sm->handleRateLimitClock();
}

// ---- the device watcher ----------------------------------------------------------

DpAclLoggingPamSm::ZelIntfPam::ZelIntfPam(const Zel::Ptr<Mivo::Pam>& device,
                                          const Mivo::IntfId& intf, DpAclLoggingPamSm* logger)
    : Watcher(device, logger), intfName_(intf) {
  // Run from the constructor so that the direction is known before the watcher enters the map or
  // receives notifications.
  handleInitialized();
}

void DpAclLoggingPamSm::ZelIntfPam::handleInitialized() {
  ACL_TRACE_SIG(8, "void Vantor::DpAclLoggingPamSm::ZelIntfPam::handleInitialized()");
  const auto* eth = dynamic_cast<const Mivo::EthDevPam*>(intfPam().ptr());
  // Egress is the fallback: a null device, one of another class or one of another kind lands there
  // too. The direction selects which IPv6 ACL logMatches applies.
  directionIs(eth && eth->kind() == kIngressPamKind ? Acl::in() : Acl::out());
  initializedIs(true);
}

void DpAclLoggingPamSm::ZelIntfPam::onReadableCount() {
  // A notification already under way may still reach a retired watcher; it must not read the
  // device any more.
  if (!zombie()) handleReadableCount();
}

void DpAclLoggingPamSm::ZelIntfPam::deviceReadableIs(bool on) const {
  // Without an Ethernet device or a receive descriptor there is nothing to pause. Packets over the
  // limit are then still read and dropped one at a time until the next tick.
  const auto* eth = dynamic_cast<const Mivo::EthDevPam*>(intfPam().ptr());
  if (eth && eth->rxFd()) eth->rxFd()->notifyOnReadableIs(on);
}

Zel::Ptr<DpAclLoggingPamSm> dpAclLoggingPamSmFactory(
    const Zel::Ptr<Interface::EthDevPamCollection>& pamCollection,
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::IntfConfig>& intfConfig) {
  return DpAclLoggingPamSm::DpAclLoggingPamSmIs(pamCollection, config, intfConfig);
}

}  // namespace Vantor

#include "agent/SsoSm.h"

#include "agent/Agent.h"
#include "model/Trace.h"

namespace {
constexpr const char* kTraceSource = "Vantor";
}

namespace Vantor {

Zel::Ptr<SsoSm> SsoSm::SsoSmIs(const Zel::Ptr<Redundancy::RedundancyStatus>& status,
                               Agent* agent) {
  Zel::Ptr<SsoSm> sm(new SsoSm(status, agent));
  sm->hasNotificationActiveIs(true);
  return sm;
}

SsoSm::SsoSm(const Zel::Ptr<Redundancy::RedundancyStatus>& status, Agent* agent)
    : agent_(agent) {
  if (status) redundancyStatus_ = newRedundancyStatus(status);
  handleRedundancyMode();
}

SsoSm::~SsoSm() {
  if (redundancyStatus_) {
    redundancyStatus_->zelDoZombieReactors(true);
    redundancyStatus_->ssoSm = nullptr;
  }
}

Zel::Ptr<SsoSm::ZelRedundancyStatus> SsoSm::newRedundancyStatus(
    const Zel::Ptr<Redundancy::RedundancyStatus>& status) {
  Zel::Ptr<ZelRedundancyStatus> w(new ZelRedundancyStatus(status, this));
  w->hasNotificationActiveIs(true);
  return w;
}

Zel::Ptr<Redundancy::RedundancyStatus> SsoSm::redundancyStatus() const {
  if (!redundancyStatus_) return nullptr;
  return Zel::constCast(redundancyStatus_->notifier());
}

void SsoSm::redundancyStatusIs(const Zel::Ptr<Redundancy::RedundancyStatus>& status) {
  if (!redundancyStatus_) {
    if (status) redundancyStatus_ = newRedundancyStatus(status);
    if (status) handleRedundancyMode();
    return;
  }
  redundancyStatus_->notifierIs(status);
}

Zel::Ptr<Redundancy::RedundancyStatus> SsoSm::redundancyStatusDel() {
  Zel::Ptr<Redundancy::RedundancyStatus> old = redundancyStatus();
  if (redundancyStatus_) {
    redundancyStatus_->zelDoZombieReactors(true);
    redundancyStatus_->ssoSm = nullptr;
    redundancyStatus_->hasNotificationActiveIs(false);
    redundancyStatus_ = nullptr;
  }
  return old;
}

void SsoSm::hasNotificationActiveIs(bool on) {
  if (redundancyStatus_) redundancyStatus_->hasNotificationActiveIs(on);
}

void SsoSm::zelDoZombieReactors(bool mark) {
  if (redundancyStatus_) redundancyStatus_->zelDoZombieReactors(mark);
}

void SsoSm::handleRedundancyMode() {
  bool standby = false;
  if (Zel::Ptr<Redundancy::RedundancyStatus> status = redundancyStatus()) {
    standby = status->protocol() == kStandbyProtocol && status->mode() != kActiveMode;
  }
  ACL_TRACE(0, "slave mode is " << (standby ? 1 : 0));
  if (agent_) agent_->slaveIs(standby);
}

SsoSm::ZelRedundancyStatus::ZelRedundancyStatus(
    const Zel::Ptr<Redundancy::RedundancyStatus>& status, SsoSm* sm)
    : ssoSm(sm) {
  Redundancy::RedundancyStatus::NotifieeConst::notifierIs(status);
  isRegisteredNotifieeIs(true);
}

SsoSm::ZelRedundancyStatus::~ZelRedundancyStatus() {
  if (!zombie()) zelDoZombieReactors(true);
}

void SsoSm::ZelRedundancyStatus::notifierIs(
    const Zel::PtrConst<Redundancy::RedundancyStatus>& status) {
  if (status == notifier()) return;
  Redundancy::RedundancyStatus::NotifieeConst::notifierIs(status);
  if (status && ssoSm && !zombie()) ssoSm->handleRedundancyMode();
  isRegisteredNotifieeIs(true);
}

void SsoSm::ZelRedundancyStatus::onMode() {
  if (zombie() || !ssoSm) return;
  ssoSm->handleRedundancyMode();
}

}  // namespace Vantor

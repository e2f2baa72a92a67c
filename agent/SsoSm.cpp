/*
 * Turns the watched redundancy status into the agent's standby flag: creating the watcher,
 * re-pointing it and a change of mode all lead to handleRedundancyMode, which reads the status
 * afresh.
 */
#include "agent/SsoSm.h"

#include "agent/Agent.h"
#include "model/Trace.h"

namespace {
constexpr const char* kTraceSource = "Vantor";
}

namespace Vantor {

ZEL_STATE_MACHINE_DEFS(SsoSm, VANTOR_SSOSM_INPUTS);

SsoSm::~SsoSm() = default;

void SsoSm::redundancyStatusIs(const Zel::Ptr<Redundancy::RedundancyStatus>& status) {
  if (!redundancyStatus_) {
    if (!status) return;
    redundancyStatus_ = Zel::make<ZelRedundancyStatus>(status, this);
    handleRedundancyMode();
    return;
  }
  redundancyStatus_->notifierIs(status);
}

Zel::Ptr<Redundancy::RedundancyStatus> SsoSm::redundancyStatusDel() {
  // Read before the watcher is dropped, so that the old status can still be returned.
  Zel::Ptr<Redundancy::RedundancyStatus> old = redundancyStatus();
  redundancyStatus_ = nullptr;
  return old;
}

void SsoSm::handleRedundancyMode() {
  bool standby = false;
  if (Zel::Ptr<Redundancy::RedundancyStatus> status = redundancyStatus()) {
    // Protocol 3 with mode 4 gives standby; protocol 3 with mode 5, another protocol or no status
    // gives false.
    standby = status->protocol() == kStandbyProtocol && status->mode() != kActiveMode;
  }
  ACL_TRACE(0, "slave mode is " << (standby ? 1 : 0));
  if (agent_) agent_->slaveIs(standby);
}

void SsoSm::ZelRedundancyStatus::onNotifierIs() { owner()->handleRedundancyMode(); }

void SsoSm::ZelRedundancyStatus::onMode() {
  if (SsoSm* sm = liveOwner()) sm->handleRedundancyMode();
}

}  // namespace Vantor

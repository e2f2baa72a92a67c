#pragma once
// The redundancy watcher.
//
// Follows this supervisor's redundancy status and keeps the agent's `slave`
// flag in line with its role: the agent is the standby when the protocol is
// 3 and the mode is not 5. Made first at mount completion, on both
// supervisors; lives as long as the agent. It watches only `mode`: a change
// of `protocol` alone takes effect at the next change of `mode`.

#include "redundancy/RedundancyStatus.h"
#include "zel/Ptr.h"
#include "zel/StateMachine.h"

namespace Vantor {

class Agent;

#define VANTOR_SSOSM_INPUTS(X)                                                 \
  X(WATCHED, redundancyStatus, RedundancyStatus, Redundancy::RedundancyStatus) \
  X(RAW, agent, Agent, Vantor::Agent)

class SsoSm : public Zel::StateMachine {
  // SsoSmIs creates the machine (which sets the agent's `slave` at once) and
  // switches its notifications on.
  ZEL_STATE_MACHINE(SsoSm, "Vantor::SsoSm", VANTOR_SSOSM_INPUTS)
  static constexpr uint32_t kStandbyProtocol = 3;
  static constexpr uint32_t kActiveMode = 5;

  ~SsoSm() override;

  // Re-points the watcher (making one when there is none); a new non-null
  // status runs handleRedundancyMode once.
  void redundancyStatusIs(const Zel::Ptr<Redundancy::RedundancyStatus>& status);
  Zel::Ptr<Redundancy::RedundancyStatus> redundancyStatusDel();

  // Recomputes the standby flag and hands it to the agent.
  void handleRedundancyMode();
  void handleInitialized() { handleRedundancyMode(); }

 private:
  class ZelRedundancyStatus : public Zel::Watcher<Redundancy::RedundancyStatus, SsoSm> {
   public:
    using Watcher::Watcher;
    void onMode() override;

   protected:
    void onNotifierIs() override;
  };

  SsoSm() = default;
};

}  // namespace Vantor

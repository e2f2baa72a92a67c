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

namespace Vantor {

class Agent;

class SsoSm : public Zel::PtrInterface {
 public:
  static constexpr uint32_t kStandbyProtocol = 3;
  static constexpr uint32_t kActiveMode = 5;

  // Creates the machine (which sets the agent's `slave` at once) and switches
  // its notifications on.
  static Zel::Ptr<SsoSm> SsoSmIs(const Zel::Ptr<Redundancy::RedundancyStatus>& status,
                                 Agent* agent);
  ~SsoSm() override;

  static constexpr const char* zelTypeName = "Vantor::SsoSm";
  const char* fwkType() const { return zelTypeName; }
  Zel::Ptr<Redundancy::RedundancyStatus> redundancyStatus() const;
  Agent* agent() const { return agent_; }

  // Re-points the watcher (making one when there is none); a new non-null
  // status runs handleRedundancyMode once.
  void redundancyStatusIs(const Zel::Ptr<Redundancy::RedundancyStatus>& status);
  Zel::Ptr<Redundancy::RedundancyStatus> redundancyStatusDel();

  void hasNotificationActiveIs(bool on);
  void zelDoZombieReactors(bool mark);

  // Recomputes the standby flag and hands it to the agent.
  void handleRedundancyMode();

 private:
  class ZelRedundancyStatus : public Redundancy::RedundancyStatus::NotifieeConst {
   public:
    ZelRedundancyStatus(const Zel::Ptr<Redundancy::RedundancyStatus>& status, SsoSm* ssoSm);
    ~ZelRedundancyStatus() override;
    void notifierIs(const Zel::PtrConst<Redundancy::RedundancyStatus>& status) override;
    void onMode() override;
    SsoSm* ssoSm = nullptr;
  };

  SsoSm(const Zel::Ptr<Redundancy::RedundancyStatus>& status, Agent* agent);
  Zel::Ptr<ZelRedundancyStatus> newRedundancyStatus(
      const Zel::Ptr<Redundancy::RedundancyStatus>& status);

  Zel::Ptr<ZelRedundancyStatus> redundancyStatus_;
  Agent* agent_;
};

}  // namespace Vantor

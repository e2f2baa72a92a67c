#pragma once
// The VRF watcher.
//
// Creates and removes the per-VRF objects of every VRF other than "default"
// as its local VRF status comes and goes: at state up, per ACL type, the
// VRF's record of kernel rule positions, its plug-in filter table with the
// INPUT, FORWARD and OUTPUT chains and their state machine, its programmer
// (which writes the VRF's first rule set) and, on the active supervisor, its
// counter poller with a raw socket opened in the VRF's namespace; at state
// down it removes them in that order (the poller's socket closed). Removing
// a VRF's programmer writes nothing to the kernel. It also keeps the agent's
// interface-to-VRF map from the interfaces' IP status: an entry only for an
// interface outside "default".

#include <vector>

#include "ip/AllVrfStatusLocal.h"
#include "ip/IpStatus.h"
#include "zel/HashMap.h"
#include "zel/Ptr.h"
#include "zel/StateMachine.h"

namespace Vantor {

class AgentVrfObjects;

#define VANTOR_VRFSTATUSLOCALSM_INPUTS(X)                                 \
  X(WATCHED, allVrfStatusLocal, AllVrfStatusLocal, Ip::AllVrfStatusLocal) \
  X(WATCHED, ipStatus, IpStatus, Ip::Status)                              \
  X(RAW, agent, Agent, Vantor::AgentVrfObjects)

class VrfStatusLocalSm : public Zel::StateMachine {
  ZEL_STATE_MACHINE(VrfStatusLocalSm, "Vantor::VrfStatusLocalSm", VANTOR_VRFSTATUSLOCALSM_INPUTS)
  ~VrfStatusLocalSm() override;

  void handleInitialized();
  void handleVrf(const L3::VrfName& vrfName);
  void handleState(const L3::VrfName& vrfName);
  void handleIpIntfStatus(const Mivo::IntfId& intfId);

 protected:
  // The per-VRF watchers follow the machine's switches.
  void onNotificationActiveIs(bool on) override;
  void onZombieIs(bool mark) override;

 private:
  class ZelAllVrfStatusLocal : public Zel::Watcher<Ip::AllVrfStatusLocal, VrfStatusLocalSm> {
   public:
    using Watcher::Watcher;
    void onVrf(const L3::VrfName& vrfName) override;
    void onVrfzelImmediate() override;
  };
  class ZelVrfStatusLocal : public Zel::Watcher<Ip::VrfStatusLocal, VrfStatusLocalSm> {
   public:
    using Watcher::Watcher;
    void onState() override;
  };
  class ZelIpStatus : public Zel::Watcher<Ip::Status, VrfStatusLocalSm> {
   public:
    using Watcher::Watcher;
    void onIpIntfStatus(const Mivo::IntfId& intfId) override;
    void onIpIntfStatuszelImmediate() override;
  };

  VrfStatusLocalSm() = default;
  // Returns the VRFs whose watcher was created or re-pointed.
  std::vector<L3::VrfName> doSyncVrfWatchers();
  void doVrfUp(const Zel::Ptr<Ip::VrfStatusLocal>& status);
  void doVrfDown(const L3::VrfName& vrfName);
  void doSyncIntfToVrf();

  Zel::HashMap<L3::VrfName, Zel::Ptr<ZelVrfStatusLocal>> vrfStatusLocal_;
};

}  // namespace Vantor

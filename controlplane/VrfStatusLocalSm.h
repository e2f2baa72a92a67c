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

#include "ip/AllVrfStatusLocal.h"
#include "ip/IpStatus.h"
#include <vector>

#include "zel/HashMap.h"
#include "zel/Ptr.h"

namespace Vantor {

class AgentVrfObjects;

class VrfStatusLocalSm : public Zel::PtrInterface {
 public:
  static Zel::Ptr<VrfStatusLocalSm> VrfStatusLocalSmIs(
      const Zel::Ptr<Ip::AllVrfStatusLocal>& allVrfStatusLocal,
      const Zel::Ptr<Ip::Status>& ipStatus, AgentVrfObjects* agent);
  static Zel::Ptr<VrfStatusLocalSm> zelCreate(
      const Zel::Ptr<Ip::AllVrfStatusLocal>& allVrfStatusLocal,
      const Zel::Ptr<Ip::Status>& ipStatus, AgentVrfObjects* agent) {
    return VrfStatusLocalSmIs(allVrfStatusLocal, ipStatus, agent);
  }
  bool zelSameInputs(const Zel::Ptr<Ip::AllVrfStatusLocal>& allVrfStatusLocal,
                     const Zel::Ptr<Ip::Status>& ipStatus, AgentVrfObjects* agent) const;
  ~VrfStatusLocalSm() override;

  static constexpr const char* zelTypeName = "Vantor::VrfStatusLocalSm";
  const char* fwkType() const { return zelTypeName; }
  AgentVrfObjects* agent() const { return agent_; }
  bool hasNotificationActive() const { return notificationActive_; }
  void hasNotificationActiveIs(bool on);
  void zelDoZombieReactors(bool mark);

  void handleInitialized();
  void handleVrf(const L3::VrfName& vrfName);
  void handleState(const L3::VrfName& vrfName);
  void handleIpIntfStatus(const Mivo::IntfId& intfId);

 private:
  class ZelAllVrfStatusLocal : public Ip::AllVrfStatusLocal::NotifieeConst {
   public:
    ZelAllVrfStatusLocal(const Zel::Ptr<Ip::AllVrfStatusLocal>& all, VrfStatusLocalSm* sm);
    void onVrf(const L3::VrfName& vrfName) override;
    void onVrfzelImmediate() override;
    VrfStatusLocalSm* sm = nullptr;
  };
  class ZelVrfStatusLocal : public Ip::VrfStatusLocal::NotifieeConst {
   public:
    ZelVrfStatusLocal(const Zel::Ptr<Ip::VrfStatusLocal>& status, VrfStatusLocalSm* sm);
    void onState() override;
    VrfStatusLocalSm* sm = nullptr;
  };
  class ZelIpStatus : public Ip::Status::NotifieeConst {
   public:
    ZelIpStatus(const Zel::Ptr<Ip::Status>& status, VrfStatusLocalSm* sm);
    void onIpIntfStatus(const Mivo::IntfId& intfId) override;
    void onIpIntfStatuszelImmediate() override;
    VrfStatusLocalSm* sm = nullptr;
  };

  VrfStatusLocalSm(const Zel::Ptr<Ip::AllVrfStatusLocal>& allVrfStatusLocal,
                   const Zel::Ptr<Ip::Status>& ipStatus, AgentVrfObjects* agent);
  // Returns the VRFs whose watcher was created or re-pointed.
  std::vector<L3::VrfName> doSyncVrfWatchers();
  void doVrfUp(const Zel::Ptr<Ip::VrfStatusLocal>& status);
  void doVrfDown(const L3::VrfName& vrfName);
  void doSyncIntfToVrf();

  Zel::Ptr<ZelAllVrfStatusLocal> allVrfStatusLocal_;
  Zel::Ptr<ZelIpStatus> ipStatus_;
  Zel::HashMap<L3::VrfName, Zel::Ptr<ZelVrfStatusLocal>> vrfStatusLocal_;
  AgentVrfObjects* agent_;
  bool notificationActive_ = false;
  bool zombie_ = false;
};

}  // namespace Vantor

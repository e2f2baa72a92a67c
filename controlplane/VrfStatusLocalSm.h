#pragma once
// The VRF watcher.
//
// Gives every VRF other than "default" its per-VRF objects while the VRF is
// up. It keeps one watcher per entry of the local VRF status collection;
// each state change of a VRF (and the watcher's creation, or its move to
// another status object) runs the VRF's handler for ip, then for ipv6:
//  - at state up (1): the VRF's record of kernel rule positions, its plug-in
//    filter table with the INPUT, FORWARD and OUTPUT chains and their state
//    machine, its programmer (which writes the VRF's first rule set) and, on
//    the active supervisor, its counter poller with a fresh raw socket opened
//    inside the VRF's namespace (the previous socket closed). Repeated, every
//    step returns the existing object; only the socket is new.
//  - at state down (2): the record, the programmer, the plug-in machine and
//    table, and the poller (its socket closed) go, in that order; on the
//    active supervisor also the VRF's service ACL status entry. Nothing is
//    written to the kernel: the VRF's rules stay in its namespace.
//  - any other state does nothing.
// A VRF that leaves the collection without going down keeps its record,
// plug-in table and poller, but its programmers go at once (writing
// nothing): its namespace can no longer be named, and no later change may
// rebuild its rule set. When it comes back under a new status object and is
// up, the record and the poller reading it are made anew with a new
// programmer (which rewrites the VRF's rule set); the plug-in table keeps
// what the plug-ins wrote into it.
//
// It also follows the IP interfaces (one watcher per IP interface status,
// and one on the interface's layer-3 status) to keep the agent's
// interface-to-VRF map: an entry only while the interface is outside
// "default". An interface whose IP status is removed is in "default" (as a
// clean start without it would have it) and moves there. When an
// interface with an ACL bound moves, the rule sets of its old VRF and then
// its new VRF are rebuilt (per family, for each family the interface has a
// binding of), so that its egress jump leaves the old namespace and appears
// in the new one. At creation every VRF is handled before any interface;
// interfaces already outside "default" then only fill the map, since every
// programmer was just built from the same IP status. Beside the map it
// keeps, for the programmers, the interfaces of each VRF (intfsOfVrf).
// Every change of an interface's VRF, by any road, rebuilds both VRFs.
//
// Single-threaded; runs on the agent's activity loop.

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "acl/AclType.h"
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

  // The start-up sweep: every VRF, then every interface.
  void handleInitialized();
  bool initialized() const { return initialized_; }
  // The interfaces whose VRF, other than "default", this watcher last saw
  // as `vrf`; an empty set for a VRF without any.
  const std::unordered_set<Mivo::IntfId>& intfsOfVrf(const L3::VrfName& vrf) const;

  // The per-VRF watchers, by VRF name. A null status is refused.
  void vrfStatusLocalIs(const Zel::Ptr<Ip::VrfStatusLocal>& status);
  // Drops the VRF's watcher (its objects stay); the status it watched.
  Zel::Ptr<Ip::VrfStatusLocal> vrfStatusLocalDel(const L3::VrfName& vrfName);
  void vrfStatusLocalDelAll();
  size_t vrfStatusLocalSize() const { return vrfStatusLocal_.size(); }
  // The VRF collection as a whole: a watcher per entry, none for the rest.
  void handleAllVrfStatusLocal();

  // The per-interface watchers, by interface. A null status is refused.
  void ipIntfStatusIs(const Zel::Ptr<Ip::IpIntfStatus>& status);
  Zel::Ptr<Ip::IpIntfStatus> ipIntfStatusDel(const Mivo::IntfId& intfId);
  void ipIntfStatusDelAll();
  size_t ipIntfStatusSize() const { return ipIntfStatus_.size(); }
  void handleAllIpIntfStatus();

  // The two watcher collections read by name, after the inputs: each member
  // is the status its watcher watches, under the watcher's key.
  static void zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs);

 protected:
  // The per-VRF and per-interface watchers follow the machine's switches.
  void onNotificationActiveIs(bool on) override;
  void onZombieIs(bool mark) override;

 private:
  class ZelAllVrfStatusLocal : public Zel::Watcher<Ip::AllVrfStatusLocal, VrfStatusLocalSm> {
   public:
    using Watcher::Watcher;
    void onVrf(const L3::VrfName& vrfName) override;
    void onVrfzelImmediate() override;

   protected:
    void onNotifierIs() override;
  };
  class ZelVrfStatusLocal : public Zel::Watcher<Ip::VrfStatusLocal, VrfStatusLocalSm> {
   public:
    using Watcher::Watcher;
    void onState() override;
    void handleState();
    void handleState(Acl::AclType aclType);
    void handleDel();

   protected:
    void onNotifierIs() override;
  };
  class ZelIpStatus : public Zel::Watcher<Ip::Status, VrfStatusLocalSm> {
   public:
    using Watcher::Watcher;
    void onIpIntfStatus(const Mivo::IntfId& intfId) override;
    void onIpIntfStatuszelImmediate() override;

   protected:
    void onNotifierIs() override;
  };
  class ZelIpIntfStatus : public Zel::Watcher<Ip::IpIntfStatus, VrfStatusLocalSm> {
   public:
    class ZelL3Status : public Zel::Watcher<L3::Intf::Status, ZelIpIntfStatus> {
     public:
      using Watcher::Watcher;
      void onVrf() override;

     protected:
      void onNotifierIs() override;
    };

    using Watcher::Watcher;
    // A layer-3 status given, replaced or taken away moves the interface
    // as a change of its VRF does.
    void onL3Status() override;
    void hasNotificationActiveIs(bool active) override;
    void zelDoZombieReactors(bool mark) override;
    // Points the nested watcher at the interface's layer-3 status (none
    // without one); runs no handler.
    void l3StatusIs(const Zel::Ptr<L3::Intf::Status>& l3);
    void handleVrfName();
    void handleDel();

   protected:
    // A new status object under the same interface: its layer-3 status and
    // VRF are followed at once.
    void onNotifierIs() override;

   private:
    Zel::WatcherSlot<ZelL3Status> l3Status_;
  };

  VrfStatusLocalSm() = default;
  void doVrfUp(Acl::AclType aclType, const Zel::Ptr<Ip::VrfStatusLocal>& status);
  void doVrfDown(Acl::AclType aclType, const L3::VrfName& vrfName);
  // The VRF left the collection: its watcher and its programmers go.
  void doVrfGone(const L3::VrfName& vrfName);
  // Closes the socket of the VRF's poller of the type and removes it.
  void doPollerDel(Acl::AclType aclType, const L3::VrfName& vrfName);
  // The interface is now in `newVrf` (the empty name: "default").
  void doIntfVrf(const Mivo::IntfId& intf, L3::VrfName newVrf);
  // Rebuilds the VRF's rule set of the type, when it has a programmer.
  void doReapply(Acl::AclType aclType, const L3::VrfName& vrfName, const char* what);

  Zel::HashMap<L3::VrfName, Zel::Ptr<ZelVrfStatusLocal>> vrfStatusLocal_;
  Zel::HashMap<Mivo::IntfId, Zel::Ptr<ZelIpIntfStatus>> ipIntfStatus_;
  // Indexes the interface under the VRF it was last seen in.
  void doIndexIntfVrf(const Mivo::IntfId& intf, const L3::VrfName& vrf);

  // The interfaces of each VRF other than "default", and the VRF each is
  // listed under: written beside the agent's interface-to-VRF map, but
  // also for an interface the map already held (a watcher made anew).
  std::unordered_map<L3::VrfName, std::unordered_set<Mivo::IntfId>> vrfIntfs_;
  std::unordered_map<Mivo::IntfId, L3::VrfName> intfVrf_;
  bool initialized_ = false;
  // While the start-up sweep fills the map, moves re-apply nothing.
  bool sweeping_ = false;
};

}  // namespace Vantor

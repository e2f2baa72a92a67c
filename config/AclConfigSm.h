#pragma once
// The ACL configuration state machine of one ACL type (ip or ipv6).
//
// Watches the family's ACL definitions (one watcher per ACL), its interface
// bindings (one watcher per direction), its control-plane configuration
// (control-plane ACL per interface, global control-plane ACL per VRF, one
// watcher per VRF's service ACLs and per service) and the agent's
// device-name directory. From them it:
//  - writes each ACL's status, with one rule status per rule of the family,
//    into the family's entry of the agent's "statusCp" (AclConfigSmStatus.cpp);
//  - binds control-plane ACLs to interfaces: each bound ACL gets a mark from
//    the family's pool (CpAclMarkPool), the family's control-plane status
//    records ACLs, marks and interfaces, and Ethernet ports get their mark
//    through the agent's interface-mark service (AclConfigSmCpAcl.cpp);
//  - names, for each change, the re-application due in each VRF and calls
//    the VRF's programmer for it (AclConfigSmReapply.cpp, and per service
//    AclConfigSmServiceAcl.cpp).
//
// The mode word (`cpAclMode` of `config`) is read afresh at each decision:
// global (0) selects global mode, any other value per-VRF mode. Every
// handler acts only in its own mode: the control-plane binding handlers and
// the per-VRF re-applications in per-VRF mode, `handleGlobalCpAcl` and the
// global re-applications in global mode. A change of the mode word has every
// VRF's tables written afresh in the new mode (handleCpAclMode).
//
// Start-up: the creator builds the watchers (the ACL watchers in ascending
// order of name) and runs handleInitialized: the mark pool is built from the
// stored control-plane status, every ACL's status is written, every egress
// binding's VRF re-applied once and, in per-VRF mode (exactly 1), every
// control-plane binding is established. Tear-down (the deletion mark, at the
// latest the destructor) closes every ACL watcher, which removes its status.
//
// Faults of outside input are refused, never aborted on: a binding when the
// pool has no dynamic mark left is refused (no status, the port keeps mark
// 257) and traced at level 0; an interface whose kernel device name is empty
// gets no mark command, and gets its mark once the name is known (and again
// when it changes).
//
// Single-threaded: everything runs on the agent's activity loop, inside the
// framework's notification delivery.

#include <optional>
#include <vector>

#include "acl/AclConfig.h"
#include "acl/AclIntf.h"
#include "acl/AclType.h"
#include "acl/AclTypeConfig.h"
#include "acl/AclTypeStatus.h"
#include "acl/Config.h"
#include "acl/CpAclTypeConfig.h"
#include "acl/CpAclTypeStatus.h"
#include "acl/IntfMark.h"
#include "acl/IntfTypeConfig.h"
#include "acl/ServiceAclConfig.h"
#include "acl/ServiceAclVrfConfig.h"
#include "config/CpAclMarkPool.h"
#include "controlplane/AgentVrfObjects.h"
#include "interface/DeviceIntfStatusDir.h"
#include "l3/VrfName.h"
#include "mivo/IntfId.h"
#include "zel/HashMap.h"
#include "zel/StateMachine.h"

namespace Vantor {

class Iptables;

#define VANTOR_ACL_CONFIG_SM_INPUTS(X)                                                 \
  X(WATCHED, config, Config, Acl::Config)                                              \
  X(WATCHED, ipConfig, IpConfig, Acl::AclTypeConfig)                                   \
  X(WATCHED, intfConfig, IntfConfig, Acl::IntfTypeConfig)                              \
  X(WATCHED, cpConfig, CpConfig, Acl::CpAclTypeConfig)                                 \
  X(HANDLE, aclTypeStatus, AclTypeStatus, Acl::AclTypeStatus)                          \
  X(HANDLE, cpStatus, CpStatus, Acl::CpAclTypeStatus)                                  \
  X(WATCHED, deviceIntfStatusDir, DeviceIntfStatusDir, Interface::DeviceIntfStatusDir) \
  X(KEY, aclType, AclType, Acl::AclType)                                               \
  X(RAW, agent, Agent, Vantor::AgentVrfObjects)

class AclConfigSm : public Zel::StateMachine {
  ZEL_KEYED_STATE_MACHINE(AclConfigSm, "Vantor::AclConfigSm", VANTOR_ACL_CONFIG_SM_INPUTS)

  class ZelAclConfig;
  class ZelAclIntfConfig;
  class ZelServiceAclVrfConfig;

  ~AclConfigSm() override;

  bool initialized() const { return initialized_; }
  void initializedIs(bool initialized) { initialized_ = initialized; }
  // The start-up sweep; run by the creator.
  void handleInitialized();
  // Per-VRF mode: the mode word is not global (no configuration reads as
  // per-VRF mode).
  bool perVrfMode() const;

  // ---- watcher collections ----
  // The watched ACL of that name, or null.
  Zel::Ptr<Acl::AclConfig> aclConfig(const Zel::Name& name) const;
  size_t aclConfigSize() const { return aclConfig_.size(); }
  void aclConfigIs(const Zel::Ptr<Acl::AclConfig>& acl);
  Zel::Ptr<Acl::AclConfig> aclConfigDel(const Zel::Name& name);
  void aclConfigDelAll();
  Zel::Ptr<Acl::AclIntf> aclIntfConfig(Acl::AclDirection direction) const;
  void aclIntfConfigIs(const Zel::Ptr<Acl::AclIntf>& aclIntf);
  Zel::Ptr<Acl::AclIntf> aclIntfConfigDel(Acl::AclDirection direction);
  void aclIntfConfigDelAll();
  Zel::Ptr<Acl::ServiceAclVrfConfig> serviceAclVrfConfig(const L3::VrfName& vrf) const;
  size_t serviceAclVrfConfigSize() const { return serviceAclVrfConfig_.size(); }
  void serviceAclVrfConfigIs(const Zel::Ptr<Acl::ServiceAclVrfConfig>& vrfConfig);
  Zel::Ptr<Acl::ServiceAclVrfConfig> serviceAclVrfConfigDel(const L3::VrfName& vrf);
  void serviceAclVrfConfigDelAll();
  // The member watchers themselves, or null, for access by name.
  Zel::Ptr<ZelAclConfig> zelAclConfig(const Zel::Name& name) const;
  Zel::Ptr<ZelAclIntfConfig> zelAclIntfConfig(Acl::AclDirection direction) const;
  Zel::Ptr<ZelServiceAclVrfConfig> zelServiceAclVrfConfig(const L3::VrfName& vrf) const;
  // The watcher factories of the collections: a new watcher on the member
  // (its start-up run), switched on and filed under the member's key.
  Zel::Ptr<ZelAclConfig> newAclConfig(const Zel::Ptr<Acl::AclConfig>& acl);
  Zel::Ptr<ZelAclIntfConfig> newAclIntfConfig(const Zel::Ptr<Acl::AclIntf>& aclIntf);
  Zel::Ptr<ZelServiceAclVrfConfig> newServiceAclVrfConfig(
      const Zel::Ptr<Acl::ServiceAclVrfConfig>& vrfConfig);
  // The single watchers' factories: a new watcher of the machine on the
  // object, switched on, not stored; the caller holds it.
  Zel::Ptr<Acl::AclTypeConfig::NotifieeConst> newIpConfig(
      const Zel::Ptr<Acl::AclTypeConfig>& ipConfig);
  Zel::Ptr<Acl::IntfTypeConfig::NotifieeConst> newIntfConfig(
      const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig);
  Zel::Ptr<Acl::CpAclTypeConfig::NotifieeConst> newCpConfig(
      const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig);
  Zel::Ptr<Interface::DeviceIntfStatusDir::NotifieeConst> newDeviceIntfStatusDir(
      const Zel::Ptr<Interface::DeviceIntfStatusDir>& dir);
  // The watched inputs re-pointed (null drops the watcher) and dropped, the
  // object watched handed back.
  void ipConfigIs(const Zel::Ptr<Acl::AclTypeConfig>& ipConfig);
  Zel::Ptr<Acl::AclTypeConfig> ipConfigDel();
  void intfConfigIs(const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig);
  Zel::Ptr<Acl::IntfTypeConfig> intfConfigDel();
  void cpConfigIs(const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig);
  Zel::Ptr<Acl::CpAclTypeConfig> cpConfigDel();
  void deviceIntfStatusDirIs(const Zel::Ptr<Interface::DeviceIntfStatusDir>& dir);
  Zel::Ptr<Interface::DeviceIntfStatusDir> deviceIntfStatusDirDel();
  // Brings each collection in step with its watched collection.
  void doSyncAclConfig();
  void doSyncAclIntfConfig();
  void doSyncServiceAclVrfConfig();

  // ---- the mark pool (CpAclMarkPool.h) ----
  void syncCpAclMarks();
  void freeCpAclMarkEnq(uint32_t mark) { markPool_.freeCpAclMarkEnq(mark); }
  uint32_t freeCpAclMarkDeq() { return markPool_.freeCpAclMarkDeq(); }
  const CpAclMarkPool& markPool() const { return markPool_; }
  CpAclMarkPool& markPool() { return markPool_; }
  // The pool's attributes by name (AclConfigSmFunctions.cpp).
  static void zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs);

  // ---- control-plane bindings and marks (AclConfigSmCpAcl.cpp) ----
  void handleCpAcl(const Mivo::IntfId& intfId);
  void handleCpAcl();
  bool updateCpAcl(const Mivo::IntfId& intfId, const Zel::Name& aclName,
                   const Acl::IntfMark& intfMark);
  bool removeCpAcl(const Mivo::IntfId& intfId, const Zel::Name& aclName);
  void updateIntfMark(const Mivo::IntfId& intfId, uint32_t mark);
  void handleIntfStatusAndDeviceName(const Mivo::IntfId& intfId);
  void handleGlobalCpAcl(const L3::VrfName& vrfName);
  // The mode word changed: in per-VRF mode the control-plane bindings, which
  // global mode does not follow, are established first (rebuilding nothing);
  // then every programmer of the family starts its VRF afresh in the new mode.
  void handleCpAclMode();

  // The family's programmers (null before the agent made them or after it
  // dropped them).
  Zel::Ptr<AclTypeIptables> typeIptables() const;
  // The VRF of an interface: "default" without an entry or with an empty one.
  L3::VrfName intfVrf(const Mivo::IntfId& intfId) const;
  // Is the ACL bound egress on any interface?
  bool boundEgress(const Zel::Name& aclName) const;

 protected:
  void onNotificationActiveIs(bool on) override;
  void onZombieIs(bool mark) override;

 private:
  AclConfigSm() = default;
  void doApplyAclAll(const char* caller);
  static bool isEthernetPort(const Mivo::IntfId& intfId);
  static bool isMgmtPort(const Mivo::IntfId& intfId);
  // The mark of a control-plane ACL that has no status yet: the fixed mark
  // of a default ACL, else the next free one (0 when none is left).
  uint32_t doAllocateMark(const Zel::Name& aclName);
  // Takes an interface off an ACL's status; true when that emptied it. An
  // emptied status with a dynamic mark is removed and its mark released.
  bool doRemoveFromStatus(const Mivo::IntfId& intfId, const Zel::Name& aclName, bool leadingBlank);
  // Sends a bound Ethernet port's mark again when its kernel device name
  // is not the one its latest mark command carried: the name arrived after
  // the binding, or the device was renamed, and the binding itself is
  // unchanged, so nothing else sends it.
  void doMarkRenamedDevice(const Mivo::IntfId& intfId);
  // The kernel device name of the interface's status ("" while unnamed);
  // none when the interface has no status.
  std::optional<Zel::String8> deviceNameOf(const Mivo::IntfId& intfId) const;

  class ZelConfig : public Zel::Watcher<Acl::Config, AclConfigSm> {
   public:
    using Watcher::Watcher;
    void onCpAclMode() override;
  };
  class ZelIpConfig : public Zel::Watcher<Acl::AclTypeConfig, AclConfigSm> {
   public:
    using Watcher::Watcher;
    void onAcl(const Zel::Name& name) override;
    void onAclzelImmediate() override;

   protected:
    void onNotifierIs() override { owner()->doSyncAclConfig(); }
  };
  class ZelIntfConfig : public Zel::Watcher<Acl::IntfTypeConfig, AclConfigSm> {
   public:
    using Watcher::Watcher;
    void onIntf(const Acl::AclDirection& direction) override;
    void onIntfzelImmediate() override;

   protected:
    void onNotifierIs() override { owner()->doSyncAclIntfConfig(); }
  };
  class ZelCpConfig : public Zel::Watcher<Acl::CpAclTypeConfig, AclConfigSm> {
   public:
    using Watcher::Watcher;
    void onGlobalCpAcl(const L3::VrfName& vrf) override;
    void onCpAcl(const Mivo::IntfId& intfId) override;
    void onCpAclzelImmediate() override;
    void onServiceAcl(const L3::VrfName& vrf) override;
    void onServiceAclzelImmediate() override;

   protected:
    void onNotifierIs() override;
  };
  class ZelDeviceIntfStatusDir : public Zel::Watcher<Interface::DeviceIntfStatusDir, AclConfigSm> {
   public:
    using Watcher::Watcher;
    void onIntfStatusAndDeviceName(const Mivo::IntfId& intfId) override;
  };

  // Watched collections hold their watchers under the member's key; removing
  // one takes it out first, then marks it (its close still sees its owner),
  // then detaches and switches it off.
  Zel::HashMap<Zel::Name, Zel::Ptr<ZelAclConfig>> aclConfig_;
  Zel::HashMap<L3::VrfName, Zel::Ptr<ZelServiceAclVrfConfig>> serviceAclVrfConfig_;
  Zel::HashMap<Acl::AclDirection, Zel::Ptr<ZelAclIntfConfig>> aclIntfConfig_;
  CpAclMarkPool markPool_;
  // The kernel device each interface's latest mark command went to.
  Zel::HashMap<Mivo::IntfId, Zel::String8> markedDevice_;
  bool initialized_ = false;
  // While a mode switch makes the bindings: no VRF is rebuilt for each.
  bool modeSwitching_ = false;
};

// The exported factory: the same as AclConfigSmIs.
Zel::Ptr<AclConfigSm> aclConfigSmFactory(
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::AclTypeConfig>& ipConfig,
    const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig, const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
    const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
    const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus,
    const Zel::Ptr<Interface::DeviceIntfStatusDir>& deviceIntfStatusDir, Acl::AclType aclType,
    AgentVrfObjects* agent);

}  // namespace Vantor

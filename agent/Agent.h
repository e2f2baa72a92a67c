#pragma once
// The ACL agent: the system's root object and entry point.
//
// The host creates it by its registered type name ("Vantor::Agent") or
// through agentFactory, hands it its entity manager and redundancy status,
// and calls doInit; when the eleven mounts have completed the base calls
// doMountsComplete, which builds the running system. The agent owns, for its
// whole life, every object of the system except the per-VRF objects of VRFs
// other than "default" (those belong to the VRF watcher). It has no thread and
// no stop sequence: everything runs on the activity loop, and tear-down is
// the destructor, which removes the created members in declaration order and
// leaves the kernel as it is.
//
// Members come in the generated families of the model glue: held handles
// (the mounted entities), created entities (OWNED), created state machines
// (OWNEDSM), keyed containers (KEYED), keyed state machines (KEYEDSM) and the
// interface-to-VRF value map.

#include "acl/AclPluginRules.h"
#include "acl/Config.h"
#include "acl/FilterTableAclKey.h"
#include "acl/IntfConfig.h"
#include "acl/PluginContext.h"
#include "acl/Status.h"
#include "acl/StatusCpLocal.h"
#include "agent/LoggingSm.h"
#include "agent/SsoSm.h"
#include "agentbase/CAgent.h"
#include "config/AclConfigSm.h"
#include "controlplane/AclTypeCpCounterPollingSm.h"
#include "controlplane/AgentVrfObjects.h"
#include "controlplane/VrfStatusLocalSm.h"
#include "interface/AllIntfStatusDir.h"
#include "interface/AllIntfStatusLocalDir.h"
#include "interface/DeviceIntfStatusDir.h"
#include "interface/EthDevPamCollection.h"
#include "interface/EthDevPamManager.h"
#include "interface/EthIntfStatusDir.h"
#include "interface/LagLocalDeviceIntfStatusManager.h"
#include "interface/PamDesiredIntfDir.h"
#include "ip/AllVrfStatusLocal.h"
#include "ip/IpStatus.h"
#include "iptables/AclPluginFilterTableSm.h"
#include "iptables/AclTypeIptables.h"
#include "kni/KernelNetInfoStatus.h"
#include "l3/VrfName.h"
#include "logging/DpAclLoggingDesiredSm.h"
#include "logging/DpAclLoggingPamSm.h"
#include "mivo/IntfId.h"
#include "model/IpAclTypeCpStatus.h"
#include "status/AclStatusAllSm.h"
#include "zel/LogConfig.h"
#include "zorbel/ZelBrenno.h"

namespace Vantor {

#define VANTOR_AGENT_ATTRS(X)                                                                  \
  X(HANDLE, ssoSm, SsoSm, Vantor::SsoSm)                                                       \
  X(HANDLE, config, Config, Acl::Config)                                                       \
  X(HANDLE, intfConfig, IntfConfig, Acl::IntfConfig)                                           \
  X(HANDLE, statusDp, StatusDp, Zel::Dir)                                                      \
  X(HANDLE, statusCpLocal, StatusCpLocal, Acl::StatusCpLocal)                                  \
  X(OWNED, statusCp, StatusCp, Acl::Status)                                                    \
  X(HANDLE, status, Status, Acl::Status)                                                       \
  X(HANDLE, logConfig, LogConfig, Zel::LogConfig)                                              \
  X(HANDLE, allIntfStatusDir, AllIntfStatusDir, Interface::AllIntfStatusDir)                   \
  X(HANDLE, allIntfStatusLocalDir, AllIntfStatusLocalDir, Interface::AllIntfStatusLocalDir)    \
  X(HANDLE, ethIntfStatusDir, EthIntfStatusDir, Interface::EthIntfStatusDir)                   \
  X(HANDLE, allVrfStatusLocal, AllVrfStatusLocal, Ip::AllVrfStatusLocal)                       \
  X(HANDLE, ipStatus, IpStatus, Ip::Status)                                                    \
  X(HANDLE, kniStatus, KniStatus, KernelNetInfo::Status)                                       \
  X(KEYED, ipAclTypeCpStatus, IpAclTypeCpStatus, Acl::AclType, Vantor::IpAclTypeCpStatus)      \
  X(OWNED, aclPluginRules, AclPluginRules, Acl::AclPluginRules)                                \
  X(VALUEMAP, ipAclIntfToVrfStatus, IpAclIntfToVrfStatus, Mivo::IntfId, L3::VrfName)           \
  X(OWNED, deviceIntfStatusDir, DeviceIntfStatusDir, Interface::DeviceIntfStatusDir)           \
  X(OWNEDSM, intfStatusManager, IntfStatusManager, Interface::LagLocalDeviceIntfStatusManager) \
  X(OWNED, desiredIngressIntfDir, DesiredIngressIntfDir, Interface::PamDesiredIntfDir)         \
  X(OWNED, desiredEgressIntfDir, DesiredEgressIntfDir, Interface::PamDesiredIntfDir)           \
  X(OWNED, pamIngressCollection, PamIngressCollection, Interface::EthDevPamCollection)         \
  X(OWNED, pamEgressCollection, PamEgressCollection, Interface::EthDevPamCollection)           \
  X(OWNEDSM, pamManIngress, PamManIngress, Interface::EthDevPamManager)                        \
  X(OWNEDSM, pamManEgress, PamManEgress, Interface::EthDevPamManager)                          \
  X(KEYED, aclTypeIptables, AclTypeIptables, Acl::AclType, Vantor::AclTypeIptables)            \
  X(KEYEDSM, aclPluginFilterTableSm, AclPluginFilterTableSm, Acl::FilterTableAclKey,           \
    Vantor::AclPluginFilterTableSm)                                                            \
  X(KEYEDSM, aclConfigSm, AclConfigSm, Acl::AclType, Vantor::AclConfigSm)                      \
  X(OWNEDSM, loggingSm, LoggingSm, Vantor::LoggingSm)                                          \
  X(OWNEDSM, aclStatusAllSm, AclStatusAllSm, Vantor::AclStatusAllSm)                           \
  X(OWNEDSM, vrfStatusLocalSm, VrfStatusLocalSm, Vantor::VrfStatusLocalSm)                     \
  X(KEYED, cpCounterPollingSm, CpCounterPollingSm, Acl::AclType,                               \
    Vantor::AclTypeCpCounterPollingSm)                                                         \
  X(OWNEDSM, dpAclLoggingDesiredSm, DpAclLoggingDesiredSm, Vantor::DpAclLoggingDesiredSm)      \
  X(OWNEDSM, dpIngressAclLoggingPamSm, DpIngressAclLoggingPamSm, Vantor::DpAclLoggingPamSm)    \
  X(OWNEDSM, dpEgressAclLoggingPamSm, DpEgressAclLoggingPamSm, Vantor::DpAclLoggingPamSm)      \
  X(CUSTOM, slave, Slave, bool)                                                                \
  X(SCALAR, isPhysicalHardware, IsPhysicalHardware, bool)

// The two files outside the state database the agent reads and writes: the
// device the interface-mark requests go to and the kernel command line the
// physical-hardware probe reads. Fixed when the agent is made; the factory
// and creation by type name take these defaults, tests give files of their
// own.
struct AgentDevices {
  Zel::String8 fabricDevicePath = "/dev/fabric";
  Zel::String8 kernelCommandLinePath = "/proc/cmdline";
};

// The agent offers the subsystems below it their view of it
// (AgentVrfObjects, and through it AgentIptables and AgentServices); its
// generated accessors implement the entity readers of those interfaces.
class Agent : public AgentBase::CAgent, public AgentVrfObjects {
  ZEL_MODEL_CLASS(Agent, AgentBase::CAgent, "Vantor::Agent", VANTOR_AGENT_ATTRS)

  explicit Agent(const Zel::Name& name, AgentDevices devices = AgentDevices());
  ~Agent() override;

  // Start-up, called by the base.
  void doInit() override;
  void doMountsComplete(const Zorbel::MountStatus& mountStatus,
                        const Zel::Ptr<Zorbel::EntityManager>& mountGroup) override;
  // Per-type wiring (ip, then ipv6, at mount completion).
  void doInitAll(Acl::AclType aclType);

  // The active-role start-up; requires the agent not to be the standby.
  void doInitActive();
  // The per-type counter-poller step of the active-role start-up.
  void doInitActive(Acl::AclType aclType);
  void doRemoveStaleStatus(const Zel::Ptr<Acl::Config>& config,
                           const Zel::Ptr<Acl::IntfConfig>& intfConfig,
                           const Zel::Ptr<Acl::Status>& status);
  void doInitializePamMan();

  // Services.
  void pollCounters(Acl::AclType aclType, const L3::VrfName& vrfName) override;
  void pollCounters();
  bool sendIfmarkIoctl(const Zel::String8& cmd) override;
  bool standby() const override { return slave(); }
  bool physicalHardware() const override { return isPhysicalHardware(); }
  const std::unordered_set<Mivo::IntfId>* vrfIntfs(const L3::VrfName& vrf) const override;
  // The VRF watcher's creators.
  void vrfFilterTableSmIs(const Acl::FilterTableAclKey& key,
                          const Zel::Ptr<Acl::AclPluginFilterTableRules>& rules,
                          const Zel::Ptr<AclTypeIptables>& aclTypeIptables) override {
    aclPluginFilterTableSmIs(key, rules, aclTypeIptables, this);
  }
  Zel::Ptr<AclTypeCpCounterPollingSm> typeCounterPollersIs(Acl::AclType aclType) override {
    return cpCounterPollingSmIs(aclType);
  }
  void slaveIs(bool slave);
  void handleSlave();

  // The device the interface-mark requests go to.
  const Zel::String8& fabricDevicePath() const { return devices_.fabricDevicePath; }
  // The kernel command line the physical-hardware probe reads.
  const Zel::String8& kernelCommandLinePath() const { return devices_.kernelCommandLinePath; }

  // The mount group doInit asked for (empty before doInit).
  const Zel::Ptr<Zorbel::EntityManager>& mountGroup() const { return mountGroup_; }

  // The plug-in context handed to the loader; kept for as long as the
  // plug-ins may use it (the agent's life).
  const Zel::Ptr<Acl::PluginContext>& pluginContext() const { return pluginContext_; }

 private:
  void takeMountedEntities(const Zel::Ptr<Zorbel::EntityManager>& mountGroup);
  // Traces each absent mounted member, naming the step that needs it.
  bool mountedMembersPresent(const char* step) const;
  void mountKernelNetInfo();
  void loadPlugins(const Zel::Ptr<Zorbel::EntityManager>& entityManager);

  Zel::Ptr<Zorbel::EntityManager> mountGroup_;
  Zel::Ptr<ZelBrenno::Mount> sharedMemoryMount_;
  Zel::Ptr<Acl::PluginContext> pluginContext_;
  const AgentDevices devices_;
};

// Creation by type name.
Zel::Ptr<Agent> agentFactory(const Zel::Name& name);

}  // namespace Vantor

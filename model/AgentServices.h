#pragma once
// What the subsystems below the agent need of it: its services, its role
// flags and the entities it holds for them. The agent implements it; the
// packet-filter programmers, the counter pollers and the state machines keep
// a plain pointer to it, valid for as long as they live (the agent owns them,
// directly or through the VRF watcher). Everything runs on the activity
// loop's one thread.
//
// The entity readers are the agent's generated accessors of the same names:
// an entity the agent has not been handed (or has not made) reads as null.

#include <unordered_set>

#include "acl/AclPluginRules.h"
#include "acl/AclType.h"
#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "acl/Status.h"
#include "acl/StatusCpLocal.h"
#include "interface/AllIntfStatusDir.h"
#include "interface/EthIntfStatusDir.h"
#include "ip/IpStatus.h"
#include "l3/VrfName.h"
#include "mivo/IntfId.h"
#include "model/IpAclTypeCpStatus.h"
#include "zel/Ptr.h"
#include "zel/String8.h"

namespace Vantor {

class AgentServices {
 public:
  // ---- services ----
  // Has the VRF's counter poller of one type read the kernel counters now
  // (a poller reads nothing while the agent is the standby).
  virtual void pollCounters(Acl::AclType aclType, const L3::VrfName& vrfName) = 0;
  // Sends one interface-mark command to the agent's device; false when the
  // device could not be opened or refused it (traced). Off physical hardware
  // nothing is sent and it succeeds.
  virtual bool sendIfmarkIoctl(const Zel::String8& cmd) = 0;

  // ---- role flags ----
  // The agent is the standby: it programs the kernel but polls no counters
  // and records no status.
  virtual bool standby() const = 0;
  // The agent runs on physical hardware (found at start-up).
  virtual bool physicalHardware() const = 0;

  // ---- the entities it holds ----
  virtual const Zel::Ptr<Acl::Config>& config() const = 0;
  virtual const Zel::Ptr<Acl::IntfConfig>& intfConfig() const = 0;
  virtual const Zel::Ptr<Acl::StatusCpLocal>& statusCpLocal() const = 0;
  // The counter status the pollers write ("statusCp").
  virtual const Zel::Ptr<Acl::Status>& statusCp() const = 0;
  virtual const Zel::Ptr<Ip::Status>& ipStatus() const = 0;
  virtual const Zel::Ptr<Interface::AllIntfStatusDir>& allIntfStatusDir() const = 0;
  virtual const Zel::Ptr<Interface::EthIntfStatusDir>& ethIntfStatusDir() const = 0;
  virtual const Zel::Ptr<Acl::AclPluginRules>& aclPluginRules() const = 0;
  // The records of kernel rule positions of one type.
  virtual Zel::Ptr<IpAclTypeCpStatus> ipAclTypeCpStatus(const Acl::AclType& aclType) const = 0;
  // The interfaces the VRF watcher last saw in `vrf` (a VRF other than
  // "default"), so that a VRF's programmer need not walk the whole switch.
  // Every interface whose IP status names the VRF is among them; one whose
  // IP status has gone may stay, so a caller still checks each. Null while
  // no VRF watcher has swept the interfaces: the caller then walks them all.
  virtual const std::unordered_set<Mivo::IntfId>* vrfIntfs(const L3::VrfName& vrf) const = 0;

 protected:
  // Never deleted through this interface: the agent is a counted object.
  ~AgentServices() = default;
};

}  // namespace Vantor

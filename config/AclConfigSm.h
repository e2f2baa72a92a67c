#pragma once
// The ACL configuration state machine of one ACL type.
//
// Follows the family's ACLs, interface bindings, control-plane bindings and
// service ACLs, writes each ACL's status, hands out control-plane marks and
// tells the programmers of each VRF what to re-apply. This is its frame: the
// inputs it is made from, the agent's keyed creator and the notification
// switches; its reactions arrive with the configuration-tracking work.

#include "acl/AclType.h"
#include "zel/Ptr.h"
#include "zel/StateMachine.h"

namespace Acl {
class Config;
class AclTypeConfig;
class IntfTypeConfig;
class CpAclTypeConfig;
class AclTypeStatus;
class CpAclTypeStatus;
}  // namespace Acl
namespace Interface {
class DeviceIntfStatusDir;
}

namespace Vantor {

class AgentServices;

// The agent keeps one per type (the key).
#define VANTOR_ACLCONFIGSM_INPUTS(X)                                                       \
  X(HANDLE, config, Config, Acl::Config)                                                   \
  X(HANDLE, ipConfig, IpConfig, Acl::AclTypeConfig)                                        \
  X(HANDLE, intfConfig, IntfConfig, Acl::IntfTypeConfig)                                   \
  X(HANDLE, cpConfig, CpConfig, Acl::CpAclTypeConfig)                                      \
  X(HANDLE, aclTypeStatus, AclTypeStatus, Acl::AclTypeStatus)                              \
  X(HANDLE, cpStatus, CpStatus, Acl::CpAclTypeStatus)                                      \
  X(HANDLE, deviceIntfStatusDir, DeviceIntfStatusDir, Interface::DeviceIntfStatusDir)      \
  X(KEY, aclType, AclType, Acl::AclType)                                                   \
  X(RAW, agent, Agent, Vantor::AgentServices)

class AclConfigSm : public Zel::StateMachine {
  ZEL_KEYED_STATE_MACHINE(AclConfigSm, "Vantor::AclConfigSm", VANTOR_ACLCONFIGSM_INPUTS)
  ~AclConfigSm() override;

 private:
  AclConfigSm() = default;
};

// The exported factory: the same as AclConfigSmIs.
Zel::Ptr<AclConfigSm> aclConfigSmFactory(
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::AclTypeConfig>& ipConfig,
    const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig, const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
    const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
    const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus,
    const Zel::Ptr<Interface::DeviceIntfStatusDir>& deviceIntfStatusDir, Acl::AclType aclType,
    AgentServices* agent);

}  // namespace Vantor

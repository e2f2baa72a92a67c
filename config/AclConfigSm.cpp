#include "config/AclConfigSm.h"

#include "acl/Config.h"
#include "acl/CpAclTypeConfig.h"
#include "acl/CpAclTypeStatus.h"
#include "acl/IntfTypeConfig.h"
#include "acl/AclTypeStatus.h"
#include "interface/DeviceIntfStatusDir.h"
#include "model/ConstructorInputs.h"

namespace Vantor {

Zel::Ptr<AclConfigSm> AclConfigSm::AclConfigSmIs(
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::AclTypeConfig>& ipConfig,
    const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
    const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
    const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
    const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus,
    const Zel::Ptr<Interface::DeviceIntfStatusDir>& deviceIntfStatusDir, Acl::AclType aclType,
    AgentServices* agent) {
  Zel::Ptr<AclConfigSm> sm(new AclConfigSm());
  sm->config_ = config;
  sm->ipConfig_ = ipConfig;
  sm->intfConfig_ = intfConfig;
  sm->cpConfig_ = cpConfig;
  sm->aclTypeStatus_ = aclTypeStatus;
  sm->cpStatus_ = cpStatus;
  sm->deviceIntfStatusDir_ = deviceIntfStatusDir;
  sm->aclType_ = aclType;
  sm->agent_ = agent;
  sm->hasNotificationActiveIs(true);
  return sm;
}

Zel::Ptr<AclConfigSm> AclConfigSm::zelCreate(
    Acl::AclType aclType, const Zel::Ptr<Acl::Config>& config,
    const Zel::Ptr<Acl::AclTypeConfig>& ipConfig, const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
    const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
    const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
    const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus,
    const Zel::Ptr<Interface::DeviceIntfStatusDir>& deviceIntfStatusDir, AgentServices* agent) {
  return AclConfigSmIs(config, ipConfig, intfConfig, cpConfig, aclTypeStatus, cpStatus,
                       deviceIntfStatusDir, aclType, agent);
}

void AclConfigSm::zelCheckCtorArgs(
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::AclTypeConfig>& ipConfig,
    const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
    const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
    const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
    const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus,
    const Zel::Ptr<Interface::DeviceIntfStatusDir>& deviceIntfStatusDir, AgentServices* agent) const {
  checkSameInputs({{"config", config.ptr(), config_.ptr()},
                   {"ipConfig", ipConfig.ptr(), ipConfig_.ptr()},
                   {"intfConfig", intfConfig.ptr(), intfConfig_.ptr()},
                   {"cpConfig", cpConfig.ptr(), cpConfig_.ptr()},
                   {"aclTypeStatus", aclTypeStatus.ptr(), aclTypeStatus_.ptr()},
                   {"cpStatus", cpStatus.ptr(), cpStatus_.ptr()},
                   {"deviceIntfStatusDir", deviceIntfStatusDir.ptr(), deviceIntfStatusDir_.ptr()},
                   {"agent", agent, agent_}});
}

AclConfigSm::~AclConfigSm() = default;

Zel::Ptr<AclConfigSm> aclConfigSmFactory(
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::AclTypeConfig>& ipConfig,
    const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig, const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
    const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
    const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus,
    const Zel::Ptr<Interface::DeviceIntfStatusDir>& deviceIntfStatusDir, Acl::AclType aclType,
    AgentServices* agent) {
  return AclConfigSm::AclConfigSmIs(config, ipConfig, intfConfig, cpConfig, aclTypeStatus,
                                    cpStatus, deviceIntfStatusDir, aclType, agent);
}

}  // namespace Vantor

#include "config/AclConfigSm.h"

#include "acl/Config.h"
#include "acl/CpAclTypeConfig.h"
#include "acl/CpAclTypeStatus.h"
#include "acl/IntfTypeConfig.h"
#include "acl/AclTypeStatus.h"
#include "interface/DeviceIntfStatusDir.h"
#include "model/AgentServices.h"

namespace Vantor {

ZEL_STATE_MACHINE_DEFS(AclConfigSm, VANTOR_ACLCONFIGSM_INPUTS);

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

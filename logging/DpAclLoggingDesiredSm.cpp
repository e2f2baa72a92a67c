#include "logging/DpAclLoggingDesiredSm.h"

#include "acl/IntfConfig.h"
#include "interface/PamDesiredIntfDir.h"
#include "model/ConstructorInputs.h"

namespace Vantor {

Zel::Ptr<DpAclLoggingDesiredSm> DpAclLoggingDesiredSm::DpAclLoggingDesiredSmIs(
    const Zel::Ptr<Acl::IntfConfig>& intfConfig,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& ingress,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& egress) {
  Zel::Ptr<DpAclLoggingDesiredSm> sm(new DpAclLoggingDesiredSm());
  sm->intfConfig_ = intfConfig;
  sm->desiredIngressIntfDir_ = ingress;
  sm->desiredEgressIntfDir_ = egress;
  sm->hasNotificationActiveIs(true);
  return sm;
}

bool DpAclLoggingDesiredSm::zelSameInputs(
    const Zel::Ptr<Acl::IntfConfig>& intfConfig,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& ingress,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& egress) const {
  return sameInputs({{"intfConfig", intfConfig.ptr(), intfConfig_.ptr()},
                     {"desiredIngressIntfDir", ingress.ptr(), desiredIngressIntfDir_.ptr()},
                     {"desiredEgressIntfDir", egress.ptr(), desiredEgressIntfDir_.ptr()}});
}

DpAclLoggingDesiredSm::~DpAclLoggingDesiredSm() = default;

Zel::Ptr<DpAclLoggingDesiredSm> dpAclLoggingDesiredSmFactory(
    const Zel::Ptr<Acl::IntfConfig>& intfConfig,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& desiredIngressIntfDir,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& desiredEgressIntfDir) {
  return DpAclLoggingDesiredSm::DpAclLoggingDesiredSmIs(intfConfig, desiredIngressIntfDir,
                                                        desiredEgressIntfDir);
}

}  // namespace Vantor

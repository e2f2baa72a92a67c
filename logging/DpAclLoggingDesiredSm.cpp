#include "logging/DpAclLoggingDesiredSm.h"

#include "acl/IntfConfig.h"
#include "interface/PamDesiredIntfDir.h"

namespace Vantor {

ZEL_STATE_MACHINE_DEFS(DpAclLoggingDesiredSm, VANTOR_DPACLLOGGINGDESIREDSM_INPUTS);

DpAclLoggingDesiredSm::~DpAclLoggingDesiredSm() = default;

Zel::Ptr<DpAclLoggingDesiredSm> dpAclLoggingDesiredSmFactory(
    const Zel::Ptr<Acl::IntfConfig>& intfConfig,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& desiredIngressIntfDir,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& desiredEgressIntfDir) {
  return DpAclLoggingDesiredSm::DpAclLoggingDesiredSmIs(intfConfig, desiredIngressIntfDir,
                                                        desiredEgressIntfDir);
}

}  // namespace Vantor

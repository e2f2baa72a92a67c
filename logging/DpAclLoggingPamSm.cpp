#include "logging/DpAclLoggingPamSm.h"

#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "interface/EthDevPamCollection.h"

namespace Vantor {

ZEL_STATE_MACHINE_DEFS(DpAclLoggingPamSm, VANTOR_DPACLLOGGINGPAMSM_INPUTS);

DpAclLoggingPamSm::~DpAclLoggingPamSm() = default;

Zel::Ptr<DpAclLoggingPamSm> dpAclLoggingPamSmFactory(
    const Zel::Ptr<Interface::EthDevPamCollection>& pamCollection,
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::IntfConfig>& intfConfig) {
  return DpAclLoggingPamSm::DpAclLoggingPamSmIs(pamCollection, config, intfConfig);
}

}  // namespace Vantor

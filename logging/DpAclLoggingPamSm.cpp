#include "logging/DpAclLoggingPamSm.h"

#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "interface/EthDevPamCollection.h"
#include "model/ConstructorInputs.h"

namespace Vantor {

Zel::Ptr<DpAclLoggingPamSm> DpAclLoggingPamSm::DpAclLoggingPamSmIs(
    const Zel::Ptr<Interface::EthDevPamCollection>& pamCollection,
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::IntfConfig>& intfConfig) {
  Zel::Ptr<DpAclLoggingPamSm> sm(new DpAclLoggingPamSm());
  sm->pamCollection_ = pamCollection;
  sm->config_ = config;
  sm->intfConfig_ = intfConfig;
  sm->hasNotificationActiveIs(true);
  return sm;
}

bool DpAclLoggingPamSm::zelSameInputs(
    const Zel::Ptr<Interface::EthDevPamCollection>& pamCollection,
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::IntfConfig>& intfConfig) const {
  return sameInputs({{"notifier", pamCollection.ptr(), pamCollection_.ptr()},
                     {"config", config.ptr(), config_.ptr()},
                     {"intfConfig", intfConfig.ptr(), intfConfig_.ptr()}});
}

DpAclLoggingPamSm::~DpAclLoggingPamSm() = default;

Zel::Ptr<DpAclLoggingPamSm> dpAclLoggingPamSmFactory(
    const Zel::Ptr<Interface::EthDevPamCollection>& pamCollection,
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::IntfConfig>& intfConfig) {
  return DpAclLoggingPamSm::DpAclLoggingPamSmIs(pamCollection, config, intfConfig);
}

}  // namespace Vantor

#pragma once
// A packet logger for the devices of one packet-access collection.
//
// This is its frame: the inputs it is made from, the agent's creator and the
// NFLOG switch (`netlinkFdEnabledIs`), which the agent turns on for the
// egress logger only; receiving and logging arrive with the logging work.

#include "zel/Ptr.h"
#include "zel/StateMachine.h"

namespace Acl {
class Config;
class IntfConfig;
}  // namespace Acl
namespace Interface {
class EthDevPamCollection;
}

namespace Vantor {

#define VANTOR_DPACLLOGGINGPAMSM_INPUTS(X)                                \
  X(HANDLE, pamCollection, PamCollection, Interface::EthDevPamCollection) \
  X(HANDLE, config, Config, Acl::Config)                                  \
  X(HANDLE, intfConfig, IntfConfig, Acl::IntfConfig)

class DpAclLoggingPamSm : public Zel::StateMachine {
  ZEL_STATE_MACHINE(DpAclLoggingPamSm, "Vantor::DpAclLoggingPamSm", VANTOR_DPACLLOGGINGPAMSM_INPUTS)
  ~DpAclLoggingPamSm() override;

  bool netlinkFdEnabled() const { return netlinkFdEnabled_; }
  void netlinkFdEnabledIs(bool enabled) { netlinkFdEnabled_ = enabled; }

 private:
  DpAclLoggingPamSm() = default;
  bool netlinkFdEnabled_ = false;
};

// The exported factory: the same as DpAclLoggingPamSmIs.
Zel::Ptr<DpAclLoggingPamSm> dpAclLoggingPamSmFactory(
    const Zel::Ptr<Interface::EthDevPamCollection>& pamCollection,
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::IntfConfig>& intfConfig);

}  // namespace Vantor

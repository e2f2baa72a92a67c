#pragma once
// The logging-desired tracker.
//
// Keeps each packet-access desired-interface directory equal to the
// interfaces that have an ACL bound in that direction. This is its frame:
// the inputs it is made from and the agent's creator; the tracking arrives
// with the logging work.

#include "zel/Ptr.h"
#include "zel/StateMachine.h"

namespace Acl {
class IntfConfig;
}
namespace Interface {
class PamDesiredIntfDir;
}

namespace Vantor {

#define VANTOR_DPACLLOGGINGDESIREDSM_INPUTS(X)                                          \
  X(HANDLE, intfConfig, IntfConfig, Acl::IntfConfig)                                    \
  X(HANDLE, desiredIngressIntfDir, DesiredIngressIntfDir, Interface::PamDesiredIntfDir) \
  X(HANDLE, desiredEgressIntfDir, DesiredEgressIntfDir, Interface::PamDesiredIntfDir)

class DpAclLoggingDesiredSm : public Zel::StateMachine {
  ZEL_STATE_MACHINE(DpAclLoggingDesiredSm, "Vantor::DpAclLoggingDesiredSm",
                    VANTOR_DPACLLOGGINGDESIREDSM_INPUTS)
  ~DpAclLoggingDesiredSm() override;

 private:
  DpAclLoggingDesiredSm() = default;
};

// The exported factory: the same as DpAclLoggingDesiredSmIs.
Zel::Ptr<DpAclLoggingDesiredSm> dpAclLoggingDesiredSmFactory(
    const Zel::Ptr<Acl::IntfConfig>& intfConfig,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& desiredIngressIntfDir,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& desiredEgressIntfDir);

}  // namespace Vantor

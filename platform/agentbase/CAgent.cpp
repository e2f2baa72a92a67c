/*
 * Records that an agent's mounts have completed and passes the event to a hook that subclasses may
 * override.
 */
#include "agentbase/CAgent.h"

namespace AgentBase {

void CAgent::doMountsComplete(const Zorbel::MountStatus&, const Zel::Ptr<Zorbel::EntityManager>&) {}

void CAgent::zorbelMountsComplete(const Zorbel::MountStatus& status,
                                  const Zel::Ptr<Zorbel::EntityManager>& mountGroup) {
  // Set before the hook runs, so that mountsComplete() is already true inside it.
  mountsComplete_ = true;
  doMountsComplete(status, mountGroup);
}

}  // namespace AgentBase

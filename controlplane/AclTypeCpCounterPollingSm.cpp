/*
 * Keeps one poller per VRF name, the name coming from the record. The plain path returns the held
 * poller or makes one. The socket path first drops a held poller whose inputs differ, then runs
 * the plain path and opens the socket. Closing takes the socket away before the map lets the
 * poller go.
 */
#include "controlplane/AclTypeCpCounterPollingSm.h"

#include "model/IpAclCpStatus.h"

namespace Vantor {

Zel::Ptr<AclCpCounterPollingSm> AclTypeCpCounterPollingSm::counterPollingSmIs(
    const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus, const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
    const Zel::Ptr<Acl::AclTypeConfig>& aclTypeConfig,
    const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig, const Zel::Ptr<Zel::Clock>& clock,
    Acl::AclType aclType, AgentServices* agent) {
  // Without a record the key is the empty VRF name.
  const L3::VrfName vrf = ipAclCpStatus ? ipAclCpStatus->vrfName() : L3::VrfName();
  if (Zel::Ptr<AclCpCounterPollingSm> cur = counterPollingSm(vrf)) {
    // Different inputs are refused here rather than replacing the poller.
    cur->zelCheckCtorArgs(ipAclCpStatus, aclTypeStatus, aclTypeConfig, cpConfig, clock, aclType,
                          agent);
    return cur;
  }
  Zel::Ptr<AclCpCounterPollingSm> sm = AclCpCounterPollingSm::AclCpCounterPollingSmIs(
      ipAclCpStatus, aclTypeStatus, aclTypeConfig, cpConfig, clock, aclType, agent);
  counterPollingSmIs(vrf, sm);
  return sm;
}

Zel::Ptr<AclCpCounterPollingSm> AclTypeCpCounterPollingSm::counterPollingSmWithSocketIs(
    const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus, const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
    const Zel::Ptr<Acl::AclTypeConfig>& aclTypeConfig,
    const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig, const Zel::Ptr<Zel::Clock>& clock,
    Acl::AclType aclType, AgentServices* agent, const std::string& networkNamespace) {
  const L3::VrfName vrf = ipAclCpStatus ? ipAclCpStatus->vrfName() : L3::VrfName();
  Zel::Ptr<AclCpCounterPollingSm> cur = counterPollingSm(vrf);
  // Without this close, the call below would find the stale poller and fail its input check.
  if (cur && !cur->zelSameInputs(ipAclCpStatus, aclTypeStatus, aclTypeConfig, cpConfig, clock,
                                 aclType, agent)) {
    counterPollingSmClose(vrf);
  }
  Zel::Ptr<AclCpCounterPollingSm> sm = counterPollingSmIs(
      ipAclCpStatus, aclTypeStatus, aclTypeConfig, cpConfig, clock, aclType, agent);
  sm->socketOpenIn(networkNamespace);
  return sm;
}

void AclTypeCpCounterPollingSm::counterPollingSmClose(const L3::VrfName& vrf) {
  const Zel::Ptr<AclCpCounterPollingSm> poller = counterPollingSm(vrf);
  if (!poller) return;
  // This also ends a pending namespace retry, so a poller still held elsewhere does not reopen a
  // socket.
  poller->sockfdIs(Mivo::UniqueFd());
  counterPollingSmDel(vrf);
}

}  // namespace Vantor

#pragma once
// The counter pollers of one ACL type, by VRF name.
//
// Holds a member only for VRFs whose poller was made, which happens only on a
// supervisor that is or has been active.

#include <string>

#include "acl/AclType.h"
#include "controlplane/AclCpCounterPollingSm.h"
#include "l3/VrfName.h"
#include "zel/Entity.h"

namespace Vantor {

#define VANTOR_ACLTYPECPCOUNTERPOLLINGSM_ATTRS(X) \
  X(KEY, aclType, AclType, Acl::AclType)          \
  X(PTRMAP, counterPollingSm, CounterPollingSm, L3::VrfName, Vantor::AclCpCounterPollingSm)

class AclTypeCpCounterPollingSm : public Zel::Notifier {
  ZEL_MODEL_CLASS(AclTypeCpCounterPollingSm, Zel::Notifier, "Vantor::AclTypeCpCounterPollingSm",
                  VANTOR_ACLTYPECPCOUNTERPOLLINGSM_ATTRS)
  explicit AclTypeCpCounterPollingSm(Acl::AclType aclType) { aclType_ = aclType; }
  static Zel::Ptr<AclTypeCpCounterPollingSm> zelCreate(Acl::AclType aclType) {
    return Zel::make<AclTypeCpCounterPollingSm>(aclType);
  }

  // The poller of the record's VRF: made when there is none, returned when it
  // was made from the same inputs, name-in-use otherwise.
  Zel::Ptr<AclCpCounterPollingSm> counterPollingSmIs(
      const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus,
      const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
      const Zel::Ptr<Acl::AclTypeConfig>& aclTypeConfig,
      const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig, const Zel::Ptr<Zel::Clock>& clock,
      Acl::AclType aclType, AgentServices* agent);
  // The one way the system makes a poller with its socket (the agent's
  // active-role start-up and the VRF watcher alike): the poller of the
  // record's VRF made from exactly these inputs (the one held when it was,
  // otherwise a new one in place of a stale one, whose socket closes with
  // it), with a fresh raw socket of the type opened in `networkNamespace`
  // ("" the agent's own) in place of the one it held. A namespace that does
  // not exist yet gets the poller its socket once it does (see the poller).
  Zel::Ptr<AclCpCounterPollingSm> counterPollingSmWithSocketIs(
      const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus,
      const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
      const Zel::Ptr<Acl::AclTypeConfig>& aclTypeConfig,
      const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig, const Zel::Ptr<Zel::Clock>& clock,
      Acl::AclType aclType, AgentServices* agent, const std::string& networkNamespace);
  // Removes the VRF's poller, its socket closed now rather than when the last
  // holder lets it go; nothing when there is none.
  void counterPollingSmClose(const L3::VrfName& vrf);
};

}  // namespace Vantor

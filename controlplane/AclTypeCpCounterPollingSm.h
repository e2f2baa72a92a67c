#pragma once
// The counter pollers of one ACL type, by VRF name.
//
// Holds a member only for VRFs whose poller was made, which happens only on a
// supervisor that is or has been active.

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
  // The poller of the record's VRF made from exactly these inputs: the one
  // held when it was, otherwise a new one in place of the stale one, whose
  // socket is closed. The active-role start-up uses it: a poller kept through
  // a standby period may watch a record that was removed and made again
  // while the VRF went down and up.
  Zel::Ptr<AclCpCounterPollingSm> counterPollingSmRenew(
      const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus,
      const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
      const Zel::Ptr<Acl::AclTypeConfig>& aclTypeConfig,
      const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig, const Zel::Ptr<Zel::Clock>& clock,
      Acl::AclType aclType, AgentServices* agent);
};

}  // namespace Vantor

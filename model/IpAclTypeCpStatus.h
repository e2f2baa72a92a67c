#pragma once
// The records of kernel rule positions of one ACL type, one per VRF, keyed
// by the record's VRF name. The agent holds one per type (ip, ipv6); the
// record of "default" lives as long as the agent, those of other VRFs from
// the VRF's activation to its removal. Nothing watches these records.

#include "acl/AclType.h"
#include "l3/VrfName.h"
#include "model/IpAclCpStatus.h"
#include "zel/Notifier.h"

namespace Vantor {

#define VANTOR_IPACLTYPECPSTATUS_ATTRS(X) \
  X(KEY, aclType, AclType, Acl::AclType)  \
  X(ENTITYMAP, ipAclCpStatus, IpAclCpStatus, L3::VrfName, Vantor::IpAclCpStatus)

class IpAclTypeCpStatus : public Zel::Notifier {
  ZEL_MODEL_CLASS(IpAclTypeCpStatus, Zel::Notifier, "Vantor::IpAclTypeCpStatus",
                  VANTOR_IPACLTYPECPSTATUS_ATTRS)
  explicit IpAclTypeCpStatus(Acl::AclType aclType) { aclType_ = aclType; }
  ~IpAclTypeCpStatus() override { ipAclCpStatusDelAll(); }

  // Made by the agent's keyed member.
  static Zel::Ptr<IpAclTypeCpStatus> zelCreate(Acl::AclType aclType) {
    return Zel::make<IpAclTypeCpStatus>(aclType);
  }
};

}  // namespace Vantor

#pragma once
// The record of kernel rule positions of one (ACL type, VRF): for each
// control-plane ACL chain installed in the VRF's filter table, its chain
// status (IpAclCpChainStatus), and baseLoc, the position in every recorded
// chain of the counter of its first recorded rule (the kernel entries that
// stand before the ACL's own rules: the start-up fragments and the plug-in
// jumps in per-VRF mode; the start-up and plug-in rules of INPUT in global
// mode). The same for all chains of the VRF.
//
// Agent-local: never mounted nor published. The packet-filter programmer
// writes it while it compiles, the counter poller reads it and stores each
// new reading back. Its entity name is empty; the VRF is vrfName.

#include <cstdint>

#include "l3/VrfName.h"
#include "model/IpAclCpChainStatus.h"
#include "zel/Entity.h"

namespace Vantor {

#define VANTOR_IPACLCPSTATUS_ATTRS(X)                                           \
  X(KEY, vrfName, VrfName, L3::VrfName)                                         \
  X(ENTITYMAP, chainStatus, ChainStatus, Zel::Name, Vantor::IpAclCpChainStatus) \
  X(SCALAR, baseLoc, BaseLoc, uint32_t)

class IpAclCpStatus : public Zel::Entity {
  ZEL_MODEL_CLASS(IpAclCpStatus, Zel::Entity, "Vantor::IpAclCpStatus", VANTOR_IPACLCPSTATUS_ATTRS)
  explicit IpAclCpStatus(const L3::VrfName& vrfName);
  ~IpAclCpStatus() override;
};

// A free-standing record (no parent, in no collection).
Zel::Ptr<IpAclCpStatus> ipAclCpStatusFactory(const L3::VrfName& vrfName);

}  // namespace Vantor

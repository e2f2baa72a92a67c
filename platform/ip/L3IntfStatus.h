#pragma once
// The layer-3 status of one interface.
//
// Names the VRF the interface is in (`vrf`). An empty name means the status
// names no VRF; the interface is then in the VRF "default" (see
// Ip::IpIntfStatus::vrfOrDefault).

#include "l3/VrfName.h"
#include "mivo/IntfId.h"
#include "zel/Entity.h"

namespace L3::Intf {

#define L3_INTF_STATUS_ATTRS(X)        \
  X(KEY, intfId, IntfId, Mivo::IntfId) \
  X(SCALAR, vrf, Vrf, L3::VrfName)

class Status : public Zel::Entity {
  ZEL_MODEL_CLASS(Status, Zel::Entity, "L3::Intf::Status", L3_INTF_STATUS_ATTRS)
  explicit Status(const Mivo::IntfId& intfId);
};

}  // namespace L3::Intf

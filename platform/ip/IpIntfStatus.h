#pragma once
// The IP status of one interface.
//
// Refers to the interface's layer-3 status (`l3Status`), which names its
// VRF; the handle is empty while the interface has no layer-3 status.

#include "ip/L3IntfStatus.h"
#include "l3/VrfName.h"
#include "mivo/IntfId.h"
#include "zel/Entity.h"

namespace Ip {

#define IP_IP_INTF_STATUS_ATTRS(X)     \
  X(KEY, intfId, IntfId, Mivo::IntfId) \
  X(HANDLE, l3Status, L3Status, L3::Intf::Status)

class IpIntfStatus : public Zel::Entity {
  ZEL_MODEL_CLASS(IpIntfStatus, Zel::Entity, "Ip::IpIntfStatus", IP_IP_INTF_STATUS_ATTRS)
  explicit IpIntfStatus(const Mivo::IntfId& intfId);

  // The VRF the interface is in: its layer-3 status's VRF, or "default" when
  // it has no layer-3 status or that status names no VRF.
  L3::VrfName vrfOrDefault() const;
};

}  // namespace Ip

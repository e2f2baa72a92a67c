#pragma once
// The status of one interface, as the interface agents publish it.
//
// Carries the name of the interface's kernel network device (`deviceName`,
// "et1", "ma1"; empty while the interface has no kernel device).

#include "mivo/IntfId.h"
#include "zel/Entity.h"

namespace Interface {

#define INTERFACE_INTF_STATUS_ATTRS(X) \
  X(KEY, intfId, IntfId, Mivo::IntfId) \
  X(SCALAR, deviceName, DeviceName, Zel::String8)

class IntfStatus : public Zel::Entity {
  ZEL_MODEL_CLASS(IntfStatus, Zel::Entity, "Interface::IntfStatus", INTERFACE_INTF_STATUS_ATTRS)
  explicit IntfStatus(const Mivo::IntfId& intfId);
};

}  // namespace Interface

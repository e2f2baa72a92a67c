#pragma once
// The statuses of all interfaces of the system (`intfStatus`, by interface),
// mounted from "interface/status/all".

#include "interface/IntfStatus.h"
#include "mivo/IntfId.h"
#include "zel/Entity.h"

namespace Interface {

#define INTERFACE_ALL_INTF_STATUS_DIR_ATTRS(X) \
  X(ENTITYMAP, intfStatus, IntfStatus, Mivo::IntfId, Interface::IntfStatus)

class AllIntfStatusDir : public Zel::Entity {
  ZEL_MODEL_CLASS(AllIntfStatusDir, Zel::Entity, "Interface::AllIntfStatusDir",
                  INTERFACE_ALL_INTF_STATUS_DIR_ATTRS)
  explicit AllIntfStatusDir(const Zel::Name& name);
};

}  // namespace Interface

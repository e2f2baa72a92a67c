#pragma once
// The statuses of the Ethernet interfaces, management ports included
// (`intfStatus`, by interface), mounted from "interface/status/eth/intf".

#include "interface/EthIntfStatus.h"
#include "mivo/IntfId.h"
#include "zel/Entity.h"

namespace Interface {

#define INTERFACE_ETH_INTF_STATUS_DIR_ATTRS(X) \
  X(ENTITYMAP, intfStatus, IntfStatus, Mivo::IntfId, Interface::EthIntfStatus)

class EthIntfStatusDir : public Zel::Entity {
  ZEL_MODEL_CLASS(EthIntfStatusDir, Zel::Entity, "Interface::EthIntfStatusDir",
                  INTERFACE_ETH_INTF_STATUS_DIR_ATTRS)
  explicit EthIntfStatusDir(const Zel::Name& name);
};

}  // namespace Interface

#pragma once
// The status of one Ethernet interface (management ports included): the
// interface status with the port's burned-in Ethernet address.

#include "interface/IntfStatus.h"
#include "mivo/EthAddr.h"

namespace Interface {

#define INTERFACE_ETH_INTF_STATUS_ATTRS(X) X(SCALAR, burnedInAddr, BurnedInAddr, Mivo::EthAddr)

class EthIntfStatus : public IntfStatus {
  ZEL_MODEL_CLASS(EthIntfStatus, Interface::IntfStatus, "Interface::EthIntfStatus",
                  INTERFACE_ETH_INTF_STATUS_ATTRS)
  explicit EthIntfStatus(const Mivo::IntfId& intfId);
};

}  // namespace Interface

#pragma once
// The device-name directory: every known interface with its status and the
// name (and ifindex) of its kernel network device.
//
// `intfStatusAndDeviceName` lists the interfaces by interface id;
// `intfStatusByIfIndex` lists the same entries by the ifindex of their
// kernel device, for the entries whose device the kernel knows. The agent
// creates the directory ("deviceIntfStatusDir"); its filler
// (LagLocalDeviceIntfStatusManager) alone writes it.

#include <cstdint>

#include "interface/IntfStatusAndDeviceName.h"
#include "mivo/IntfId.h"
#include "zel/Entity.h"

namespace Interface {

#define INTERFACE_DEVICE_INTF_STATUS_DIR_ATTRS(X)                             \
  X(VALUEMAP, intfStatusAndDeviceName, IntfStatusAndDeviceName, Mivo::IntfId, \
    Interface::IntfStatusAndDeviceName)                                       \
  X(VALUEMAP, intfStatusByIfIndex, IntfStatusByIfIndex, uint32_t,             \
    Interface::IntfStatusAndDeviceName)

class DeviceIntfStatusDir : public Zel::Entity {
 public:
  using IntfStatusAndDeviceName = Interface::IntfStatusAndDeviceName;

  ZEL_MODEL_CLASS(DeviceIntfStatusDir, Zel::Entity, "Interface::DeviceIntfStatusDir",
                  INTERFACE_DEVICE_INTF_STATUS_DIR_ATTRS)
  explicit DeviceIntfStatusDir(const Zel::Name& name);
};

}  // namespace Interface

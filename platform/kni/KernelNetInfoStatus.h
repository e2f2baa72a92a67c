#pragma once
// The kernel network information of one network namespace.
//
// Published in shared memory at "kni/ns/<namespace>/status" by the platform's
// kernel watcher; readers only watch it. It names the namespace it describes
// and holds the kernel's network devices by interface index (ifindex, as the
// kernel numbers them, never 0) with each device's name ("et1", "ma1",
// "vlan100"). A device that the kernel renames keeps its ifindex and changes
// its name; a device that goes away leaves the collection.

#include <cstdint>

#include "mivo/NamespaceName.h"
#include "zel/Entity.h"

namespace KernelNetInfo {

#define KERNELNETINFO_STATUS_ATTRS(X)                                \
  X(SCALAR, networkNamespace, NetworkNamespace, Mivo::NamespaceName) \
  X(VALUEMAP, deviceName, DeviceName, uint32_t, Zel::String8)

class Status : public Zel::Entity {
  ZEL_MODEL_CLASS(Status, Zel::Entity, "KernelNetInfo::Status", KERNELNETINFO_STATUS_ATTRS)
  explicit Status(const Zel::Name& name);
};

}  // namespace KernelNetInfo

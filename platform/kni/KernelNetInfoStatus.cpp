#include "kni/KernelNetInfoStatus.h"

#include "zel/TypeRegistry.h"

namespace KernelNetInfo {

Status::Status(const Zel::Name& name) : Zel::Entity(name) {}

}  // namespace KernelNetInfo

ZEL_REGISTER_TYPE(KernelNetInfo::Status);

#include "interface/Pam.h"

#include "zel/TypeRegistry.h"

namespace Mivo {

Pam::Pam(const IntfId& intfId, const Zel::String8& deviceName) {
  intfId_ = intfId;
  deviceName_ = deviceName;
}

Pam::~Pam() = default;

}  // namespace Mivo

ZEL_REGISTER_TYPE(Mivo::Pam);

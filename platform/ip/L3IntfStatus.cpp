#include "ip/L3IntfStatus.h"

#include "zel/TypeRegistry.h"

namespace L3::Intf {

Status::Status(const Mivo::IntfId& intfId) : Zel::Entity(Zel::Name(intfId.stringValue())) {
  intfId_ = intfId;
}

}  // namespace L3::Intf

ZEL_REGISTER_TYPE(L3::Intf::Status);

#include "ip/IpIntfStatus.h"

#include "ip/IpStatus.h"
#include "zel/TypeRegistry.h"

namespace Ip {

IpIntfStatus::IpIntfStatus(const Mivo::IntfId& intfId)
    : Zel::Entity(Zel::Name(intfId.stringValue())) {
  intfId_ = intfId;
}

L3::VrfName IpIntfStatus::vrfOrDefault() const {
  if (!l3Status() || l3Status()->vrf().empty()) return Status::defaultVrf();
  return l3Status()->vrf();
}

}  // namespace Ip

ZEL_REGISTER_TYPE(Ip::IpIntfStatus);

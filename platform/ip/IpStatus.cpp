#include "ip/IpStatus.h"

#include "zel/TypeRegistry.h"

namespace Ip {

Status::Status(const Zel::Name& name) : Zel::Entity(name) {}

const L3::VrfName& Status::defaultVrf() {
  static const L3::VrfName name("default");
  return name;
}

}  // namespace Ip

ZEL_REGISTER_TYPE(Ip::Status);

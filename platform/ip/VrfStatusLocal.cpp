#include "ip/VrfStatusLocal.h"

#include "zel/TypeRegistry.h"

namespace Ip {

VrfStatusLocal::VrfStatusLocal(const L3::VrfName& vrfName)
    : Zel::Entity(Zel::Name(vrfName.stringValue())) {
  vrfName_ = vrfName;
}

}  // namespace Ip

ZEL_REGISTER_TYPE(Ip::VrfStatusLocal);

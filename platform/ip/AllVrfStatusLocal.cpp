#include "ip/AllVrfStatusLocal.h"

#include "zel/TypeRegistry.h"

namespace Ip {

AllVrfStatusLocal::AllVrfStatusLocal(const Zel::Name& name) : Zel::Entity(name) {}

}  // namespace Ip

ZEL_REGISTER_TYPE(Ip::AllVrfStatusLocal);

#pragma once
// The local statuses of the VRFs on this supervisor (`vrf`, by VRF name).
//
// The default VRF is not listed: it always exists. A VRF that vanishes and
// comes back may be listed again with a new status object under the same
// name (remove the old entry first; creating an entry that exists returns
// the existing status).

#include "ip/VrfStatusLocal.h"
#include "l3/VrfName.h"
#include "zel/Entity.h"

namespace Ip {

#define IP_ALL_VRF_STATUS_LOCAL_ATTRS(X) X(ENTITYMAP, vrf, Vrf, L3::VrfName, Ip::VrfStatusLocal)

class AllVrfStatusLocal : public Zel::Entity {
  ZEL_MODEL_CLASS(AllVrfStatusLocal, Zel::Entity, "Ip::AllVrfStatusLocal",
                  IP_ALL_VRF_STATUS_LOCAL_ATTRS)
  explicit AllVrfStatusLocal(const Zel::Name& name);
};

}  // namespace Ip

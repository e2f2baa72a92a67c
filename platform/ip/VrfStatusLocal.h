#pragma once
// The local status of one VRF on this supervisor.
//
// Keyed by the VRF's name; carries the VRF's state (see Ip::VrfState: users
// create the VRF's objects at up and remove them at down) and the name of
// the network namespace the VRF lives in.

#include "ip/VrfState.h"
#include "l3/VrfName.h"
#include "mivo/NamespaceName.h"
#include "zel/Entity.h"

namespace Ip {

#define IP_VRF_STATUS_LOCAL_ATTRS(X)    \
  X(KEY, vrfName, VrfName, L3::VrfName) \
  X(SCALAR, state, State, Ip::VrfState) \
  X(SCALAR, networkNamespace, NetworkNamespace, Mivo::NamespaceName)

class VrfStatusLocal : public Zel::Entity {
  ZEL_MODEL_CLASS(VrfStatusLocal, Zel::Entity, "Ip::VrfStatusLocal", IP_VRF_STATUS_LOCAL_ATTRS)
  explicit VrfStatusLocal(const L3::VrfName& vrfName);
};

}  // namespace Ip

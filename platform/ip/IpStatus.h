#pragma once
// The IP status of the system: one IP interface status per interface that
// has IP configured (`ipIntfStatus`, by interface).

#include "ip/IpIntfStatus.h"
#include "l3/VrfName.h"
#include "mivo/IntfId.h"
#include "zel/Entity.h"

namespace Ip {

#define IP_STATUS_ATTRS(X) X(ENTITYMAP, ipIntfStatus, IpIntfStatus, Mivo::IntfId, Ip::IpIntfStatus)

class Status : public Zel::Entity {
  ZEL_MODEL_CLASS(Status, Zel::Entity, "Ip::Status", IP_STATUS_ATTRS)
  explicit Status(const Zel::Name& name);

  // The name of the VRF every interface is in unless its status names
  // another: "default".
  static const L3::VrfName& defaultVrf();
};

}  // namespace Ip

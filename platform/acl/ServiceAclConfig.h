#pragma once
// One service of a VRF's service ACL configuration, named by the service.
//
// `protocol` is the IP protocol the service is reached by (6 TCP, 17 UDP,
// 0 both); `port` its destination port; `sport` its source port (0: none);
// `aclName` the ACL (of the family) that filters it (empty: none);
// `defaultAction` what the service chain ends with (deny drops, every other
// value accepts).

#include <cstdint>

#include "acl/AclAction.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_SERVICE_ACL_CONFIG_ATTRS(X)  \
  X(SCALAR, protocol, Protocol, uint8_t) \
  X(SCALAR, port, Port, uint16_t)        \
  X(SCALAR, sport, Sport, uint16_t)      \
  X(SCALAR, aclName, AclName, Zel::Name) \
  X(SCALAR, defaultAction, DefaultAction, Acl::AclAction)

class ServiceAclConfig : public Zel::Entity {
  ZEL_MODEL_CLASS(ServiceAclConfig, Zel::Entity, "Acl::ServiceAclConfig",
                  ACL_SERVICE_ACL_CONFIG_ATTRS)
  explicit ServiceAclConfig(const Zel::Name& name) : Zel::Entity(name) {}
};

}  // namespace Acl

#pragma once
// The root of the interface binding configuration ("acl/intf/config/all"):
// `config`, one IntfTypeConfig per family.
//
// The ACL bound to interface I in direction D of family T is
// config(T)->intf(D)->intf(I) (empty: none).

#include "acl/AclType.h"
#include "acl/IntfTypeConfig.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_INTF_CONFIG_ATTRS(X) X(ENTITYMAP, config, Config, Acl::AclType, Acl::IntfTypeConfig)

class IntfConfig : public Zel::Entity {
  ZEL_MODEL_CLASS(IntfConfig, Zel::Entity, "Acl::IntfConfig", ACL_INTF_CONFIG_ATTRS)
  explicit IntfConfig(const Zel::Name& name) : Zel::Entity(name) {}
};

}  // namespace Acl

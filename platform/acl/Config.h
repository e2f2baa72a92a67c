#pragma once
// The root of the ACL configuration ("acl/config").
//
// `config`: the ACL definitions per family; `cpConfig`: the control-plane
// ACL configuration per family; `cpAclMode`: the mode word (perVrf or
// global); `service`: the names of the services known to the system (the
// flag is not used).
//
// The ACL named N of family T is config(T)->acl(N).

#include "acl/AclType.h"
#include "acl/AclTypeConfig.h"
#include "acl/CpAclMode.h"
#include "acl/CpAclTypeConfig.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_CONFIG_ATTRS(X)                                            \
  X(ENTITYMAP, config, Config, Acl::AclType, Acl::AclTypeConfig)       \
  X(ENTITYMAP, cpConfig, CpConfig, Acl::AclType, Acl::CpAclTypeConfig) \
  X(SCALAR, cpAclMode, CpAclMode, Acl::CpAclMode)                      \
  X(VALUEMAP, service, Service, Zel::Name, bool)

class Config : public Zel::Entity {
  ZEL_MODEL_CLASS(Config, Zel::Entity, "Acl::Config", ACL_CONFIG_ATTRS)
  explicit Config(const Zel::Name& name) : Zel::Entity(name) {}
};

}  // namespace Acl

#pragma once
// One named ACL of one family.
//
// Created by its family's AclTypeConfig (`aclIs(name, type)`); the type is a
// constructor parameter: asking again for the name with another type raises
// name-in-use. `subConfig` holds the versions of its rules by version;
// `currCfg` is the one in force (or none). A new `counterUpdateRequestTime`
// asks for up-to-date counters. `dynamic` marks an ACL made by software rather
// than by configuration.

#include "acl/AclSubConfig.h"
#include "acl/AclType.h"
#include "acl/UniqueId.h"
#include "zel/Entity.h"

namespace Acl {

#define ACL_ACL_CONFIG_ATTRS(X)                                           \
  X(KEY, type, Type, Acl::AclType)                                        \
  X(ORDENTITYMAP, subConfig, SubConfig, Acl::UniqueId, Acl::AclSubConfig) \
  X(HANDLE, currCfg, CurrCfg, Acl::AclSubConfig)                          \
  X(SCALAR, counterUpdateRequestTime, CounterUpdateRequestTime, double)   \
  X(SCALAR, dynamic, Dynamic, bool)

class AclConfig : public Zel::Entity {
  ZEL_MODEL_CLASS(AclConfig, Zel::Entity, "Acl::AclConfig", ACL_ACL_CONFIG_ATTRS)
  AclConfig(const Zel::Name& name, AclType type);
  // Raises name-in-use when `type` differs from the ACL's.
  void zelCheckCtorArgs(AclType type) const;
};

}  // namespace Acl

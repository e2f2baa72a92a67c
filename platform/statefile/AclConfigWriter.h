#pragma once
// Brings the ACL configuration entities to what a state file asks for,
// writing only what differs, so that only what changed is announced.
//
// Entities and members that stay keep their identity and are written in
// place; members the file no longer lists are removed with their Del. An
// ACL whose rules changed gets a new version (a new AclSubConfig under the
// next version number) that becomes its currCfg, after which the older
// versions are removed; an ACL whose rules did not change is not touched.

#include "acl/AclIntf.h"
#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "statefile/DesiredState.h"

namespace StateFile {

class AclConfigWriter {
 public:
  // In this order: per family the ACL definitions, then the service names,
  // per family the control-plane configuration, then the mode word.
  static void writeAclConfig(Acl::Config& config, const DesiredState::AclRoot& want);
  static void writeIntfConfig(Acl::IntfConfig& config, const DesiredState::IntfRoot& want);
  static void writeBindings(Acl::AclIntf& table, const DesiredState::Bindings& want);
};

}  // namespace StateFile

#pragma once
// Reads the ACL configuration of a state file: "acl/config" (the ACLs and
// their rules per family, the control-plane and service ACL configuration,
// the mode word and the service names) and "acl/intf/config/all" (the
// interface bindings per family and direction).
//
// The families ip, ipv6 and mac and the directions in and out are always
// part of the result, given or not. Names (ACLs, services, interfaces) are
// taken as they stand; VRF names are checked by L3::VrfName.

#include "statefile/DesiredState.h"
#include "statefile/JsonReader.h"

namespace StateFile {

class AclConfigReader {
 public:
  static void readAclConfig(const JsonReader& value, DesiredState::AclRoot* out);
  static void readIntfConfig(const JsonReader& value, DesiredState::IntfRoot* out);
  // The family of a key ("ip", "ipv6", "mac"); raises on any other.
  static Acl::AclType family(const JsonReader& at, const std::string& key);
  // The direction of a key ("in", "out"); raises on any other.
  static Acl::AclDirection direction(const JsonReader& at, const std::string& key);
  // interface -> ACL name.
  static DesiredState::Bindings bindings(const JsonReader& value);
};

}  // namespace StateFile

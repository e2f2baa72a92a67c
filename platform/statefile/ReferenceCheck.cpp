#include "statefile/ReferenceCheck.h"

#include <set>

namespace StateFile {

namespace {

// In global mode a VRF without an ACL of its own takes this one.
const Zel::Name kDefaultControlPlaneAcl("default-control-plane-acl");

// The state file's keys of the families and directions are their names.
std::string familyKey(Acl::AclType type) { return Acl::stringValue(type); }
std::string directionKey(Acl::AclDirection direction) { return Acl::stringValue(direction); }

class Checker {
 public:
  Checker(const DesiredState& state, const StatePaths& paths, const std::string& source)
      : s_(state), paths_(paths), source_(source) {}

  std::vector<Warning> run() {
    for (const auto& [type, family] : s_.aclConfig.families) aclFamily(type, family);
    for (const auto& [type, directions] : s_.intfConfig.families) {
      for (const auto& [direction, bindings] : directions) {
        const std::string at =
            paths_.intfConfig + "." + familyKey(type) + "." + directionKey(direction) + ".";
        for (const auto& [intf, acl] : bindings) {
          aclNamed(type, acl, at + intf.stringValue(), "binds");
        }
      }
    }
    for (const auto& [intf, ip] : s_.ipStatus.intfs) {
      if (ip.vrf && !vrfExists(*ip.vrf)) {
        warn(paths_.ipStatus + "." + intf.stringValue(),
             "VRF '" + ip.vrf->stringValue() + "' is not listed in " + paths_.vrfStatusLocal);
      }
    }
    if (s_.aclConfig.cpAclMode == Acl::CpAclMode::global) globalMode();
    return std::move(warnings_);
  }

 private:
  void warn(const std::string& path, const std::string& problem) {
    warnings_.push_back({source_, path, problem});
  }

  bool aclExists(Acl::AclType type, const Zel::Name& name) const {
    auto family = s_.aclConfig.families.find(type);
    return family != s_.aclConfig.families.end() && family->second.acls.contains(name);
  }

  void aclNamed(Acl::AclType type, const Zel::Name& acl, const std::string& path,
                const char* what) {
    if (acl.empty() || aclExists(type, acl)) return;
    warn(path, std::string(what) + " ACL '" + std::string(acl) + "', which " + paths_.aclConfig +
                   "." + familyKey(type) + ".acls does not define");
  }

  bool vrfExists(const L3::VrfName& vrf) const {
    return vrf == L3::VrfName("default") || vrf == L3::VrfName("") ||
           s_.vrfStatus.vrfs.contains(vrf);
  }

  void aclFamily(Acl::AclType type, const DesiredState::AclFamily& family) {
    const std::string at = paths_.aclConfig + "." + familyKey(type) + ".";
    for (const auto& [intf, acl] : family.cpAcl) {
      aclNamed(type, acl, at + "cpAcl." + intf.stringValue(), "binds");
    }
    for (const auto& [vrf, acl] : family.globalCpAcl) {
      aclNamed(type, acl, at + "globalCpAcl." + vrf.stringValue(), "binds");
    }
    for (const auto& [vrf, services] : family.serviceAcl) {
      for (const auto& [name, service] : services) {
        aclNamed(type, service.aclName,
                 at + "serviceAcl." + vrf.stringValue() + "." + std::string(name) + ".aclName",
                 "names");
      }
    }
  }

  // Every VRF compiles its control-plane ACL into INPUT: its globalCpAcl
  // entry, else default-control-plane-acl. With neither, INPUT drops every
  // packet it receives.
  void globalMode() {
    std::set<L3::VrfName> vrfs{L3::VrfName("default")};
    for (const auto& [vrf, entry] : s_.vrfStatus.vrfs) {
      vrfs.insert(vrf == L3::VrfName("") ? L3::VrfName("default") : vrf);
    }
    for (Acl::AclType type : {Acl::AclType::ip, Acl::AclType::ipv6}) {
      auto family = s_.aclConfig.families.find(type);
      if (family == s_.aclConfig.families.end()) continue;
      if (family->second.acls.contains(kDefaultControlPlaneAcl)) continue;
      for (const L3::VrfName& vrf : vrfs) {
        auto own = family->second.globalCpAcl.find(vrf);
        if (own != family->second.globalCpAcl.end() && aclExists(type, own->second)) continue;
        warn(paths_.aclConfig + "." + familyKey(type) + ".globalCpAcl." + vrf.stringValue(),
             "in global mode VRF '" + vrf.stringValue() +
                 "' has no control-plane ACL (neither an existing globalCpAcl nor " +
                 std::string(kDefaultControlPlaneAcl) + "): its INPUT drops every packet");
      }
    }
  }

  const DesiredState& s_;
  const StatePaths& paths_;
  const std::string& source_;
  std::vector<Warning> warnings_;
};

}  // namespace

std::vector<Warning> danglingReferences(const DesiredState& state, const StatePaths& paths,
                                        const std::string& source) {
  return Checker(state, paths, source).run();
}

}  // namespace StateFile

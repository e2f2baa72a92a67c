#include "statefile/ReferenceCheck.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "aclutils/RuleText.h"
#include "statefile/JsonReader.h"

namespace StateFile {

namespace {

// In global mode a VRF without an ACL of its own takes this one.
const Zel::Name kDefaultControlPlaneAcl("default-control-plane-acl");

// The reserved control-plane ACLs of per-VRF mode: ports without a binding
// of their own take them.
const Zel::Name kDefaultEthPortCpAcl("default-eth-port-cp-acl");
const Zel::Name kDefaultMgmtPortCpAcl("default-mgmt-port-cp-acl");

// The edits that turn one name into the other, counted up to `limit` (a
// larger count is answered as limit + 1).
size_t editDistance(std::string_view a, std::string_view b, size_t limit) {
  const size_t longer = std::max(a.size(), b.size());
  if (longer - std::min(a.size(), b.size()) > limit) return limit + 1;
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    size_t best = row[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
      best = std::min(best, row[j]);
    }
    if (best > limit) return limit + 1;
  }
  return std::min(row[b.size()], limit + 1);
}

// A name as a person reads it: no blanks around it, case ignored.
std::string readAs(std::string_view name) {
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
    name.remove_prefix(1);
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
    name.remove_suffix(1);
  std::string out(name);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The state file's keys of the families and directions are their names.
std::string familyKey(Acl::AclType type) { return Acl::stringValue(type); }
std::string directionKey(Acl::AclDirection direction) { return Acl::stringValue(direction); }

class Checker {
 public:
  Checker(const DesiredState& state, const StatePaths& paths, const std::string& source)
      : s_(state), paths_(paths), source_(source) {}

  std::vector<Warning> run() {
    collectInterfaces();
    for (const auto& [type, family] : s_.aclConfig.families) aclFamily(type, family);
    for (const auto& [type, directions] : s_.intfConfig.families) {
      for (const auto& [direction, bindings] : directions) {
        const std::string at =
            paths_.intfConfig + "." + familyKey(type) + "." + directionKey(direction) + ".";
        for (const auto& [intf, acl] : bindings) {
          aclNamed(type, acl, at + intf.stringValue(), "binds");
          intfNamed(intf, at + intf.stringValue());
        }
      }
    }
    for (const auto& [intf, ip] : s_.ipStatus.intfs) {
      if (ip.vrf && !vrfExists(*ip.vrf)) {
        warn(paths_.ipStatus + "." + intf.stringValue(),
             "VRF " + JsonReader::quoted(ip.vrf->stringValue()) + " is not listed in " +
                 paths_.vrfStatusLocal);
      }
    }
    deviceNames();
    if (s_.aclConfig.cpAclMode == Acl::CpAclMode::global) {
      globalMode();
    } else if (s_.aclConfig.cpAclMode == Acl::CpAclMode::perVrf) {
      perVrfMode();
    }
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
    warn(path, std::string(what) + " ACL " + JsonReader::quoted(std::string(acl)) + ", which " +
                   paths_.aclConfig + "." + familyKey(type) + ".acls does not define");
  }

  // The interfaces the file defines: those of the interface statuses and of
  // "ip/status", by name and by the name as a person reads it.
  void collectInterfaces() {
    for (const DesiredState::IntfDir* dir :
         {&s_.allIntfStatus, &s_.ethIntfStatus, &s_.localIntfStatus}) {
      for (const auto& [intf, status] : dir->intfs) interfaces_.insert(intf.stringValue());
    }
    for (const auto& [intf, ip] : s_.ipStatus.intfs) interfaces_.insert(intf.stringValue());
    for (const std::string& name : interfaces_) readAs_.emplace(readAs(name), name);
  }

  // A binding to an interface the file does not define holds nowhere: its
  // ACL is in no rule of the kernel, and what it denies passes.
  void intfNamed(const Mivo::IntfId& intf, const std::string& path) {
    const std::string name = intf.stringValue();
    if (interfaces_.contains(name)) return;
    std::string problem = "binds interface " + JsonReader::quoted(name) +
                          ", which no interface status and not ip/status define: the ACL is "
                          "applied to no interface";
    if (const std::string near = nearestInterface(name); !near.empty()) {
      problem += " (did you mean " + JsonReader::quoted(near) + "?)";
    }
    warn(path, problem);
  }

  // The defined interface of the nearest spelling: the same name but for
  // blanks around it and case, else one at most two edits away.
  std::string nearestInterface(const std::string& name) {
    if (auto it = readAs_.find(readAs(name)); it != readAs_.end()) return it->second;
    // A search compares the name with every interface: in a file of
    // thousands of unknown bindings only the first ones are searched.
    constexpr size_t kSearches = 100;
    if (searches_ == kSearches) return {};
    ++searches_;
    constexpr size_t kClose = 2;
    // Interface names are short; a long key is no misspelling of one, and
    // comparing it would cost its length squared.
    constexpr size_t kLongestCompared = 64;
    if (name.size() > kLongestCompared) return {};
    std::string best;
    size_t bestDistance = kClose + 1;
    for (const std::string& candidate : interfaces_) {
      if (candidate.size() > kLongestCompared) continue;
      const size_t d = editDistance(name, candidate, kClose);
      if (d < bestDistance) {
        bestDistance = d;
        best = candidate;
      }
    }
    return best;
  }

  // Device names the kernel rules cannot carry: the interface's egress
  // binding and its MARK rule are left out of them.
  void deviceNames() {
    for (const auto& [intf, status] : s_.allIntfStatus.intfs) {
      if (status.deviceName.empty()) continue;
      const std::string error = AclUtils::deviceNameError(std::string(status.deviceName));
      if (error.empty()) continue;
      warn(paths_.allIntfStatus + "." + intf.stringValue() + ".deviceName",
           "interface " + JsonReader::quoted(intf.stringValue()) + " has the device name " +
               JsonReader::quoted(std::string(status.deviceName)) +
               ", which the kernel rules cannot carry (" + JsonReader::bounded(error) +
               "): no egress ACL is applied on it");
    }
  }

  bool vrfExists(const L3::VrfName& vrf) const {
    return vrf == L3::VrfName("default") || vrf == L3::VrfName("") ||
           s_.vrfStatus.vrfs.contains(vrf);
  }

  void aclFamily(Acl::AclType type, const DesiredState::AclFamily& family) {
    const std::string at = paths_.aclConfig + "." + familyKey(type) + ".";
    for (const auto& [intf, acl] : family.cpAcl) {
      aclNamed(type, acl, at + "cpAcl." + intf.stringValue(), "binds");
      intfNamed(intf, at + "cpAcl." + intf.stringValue());
    }
    for (const auto& [vrf, acl] : family.globalCpAcl) {
      aclNamed(type, acl, at + "globalCpAcl." + vrf.stringValue(), "binds");
    }
    for (const auto& [vrf, services] : family.serviceAcl) {
      for (const auto& [name, service] : services) {
        if (!s_.aclConfig.services.contains(name)) {
          warn(at + "serviceAcl." + vrf.stringValue() + "." + std::string(name),
               "service " + JsonReader::quoted(std::string(name)) + ", which " + paths_.aclConfig +
                   ".service does not list: this service ACL is ignored");
        }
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
             "in global mode VRF " + JsonReader::quoted(vrf.stringValue()) +
                 " has no control-plane ACL (neither an existing globalCpAcl nor " +
                 std::string(kDefaultControlPlaneAcl) + "): its INPUT drops every packet");
      }
    }
  }

  // In per-VRF mode a family's control-plane chains are those of the ACLs
  // bound to interfaces: with none bound, the family gets no control-plane
  // chain, and its INPUT drops every packet to the switch on every Ethernet
  // port, whatever the reserved port ACLs say.
  void perVrfMode() {
    for (Acl::AclType type : {Acl::AclType::ip, Acl::AclType::ipv6}) {
      auto family = s_.aclConfig.families.find(type);
      if (family == s_.aclConfig.families.end()) continue;
      const auto& cpAcl = family->second.cpAcl;
      const bool bound = std::any_of(cpAcl.begin(), cpAcl.end(),
                                     [&](const auto& b) { return aclExists(type, b.second); });
      if (bound) continue;
      warn(paths_.aclConfig + "." + familyKey(type) + ".cpAcl",
           "in perVrf mode the " + familyKey(type) +
               " family binds no existing control-plane ACL to an interface: no control-plane "
               "chain is installed for it, so its packets to the switch (SSH and ping "
               "included) are dropped on every Ethernet port (" +
               std::string(kDefaultEthPortCpAcl) + " and " + std::string(kDefaultMgmtPortCpAcl) +
               " alone install none)");
    }
  }

  const DesiredState& s_;
  const StatePaths& paths_;
  const std::string& source_;
  std::vector<Warning> warnings_;
  std::set<std::string> interfaces_;
  size_t searches_ = 0;
  std::map<std::string, std::string> readAs_;  // by the name as read, the name
};

}  // namespace

std::vector<Warning> danglingReferences(const DesiredState& state, const StatePaths& paths,
                                        const std::string& source) {
  return Checker(state, paths, source).run();
}

}  // namespace StateFile

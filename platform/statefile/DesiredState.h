#pragma once
// What a state file asks the store to hold, read and checked in full before
// anything is written.
//
// Plain values, one member per state-database path the loader provides; a
// path the file omits keeps its default (an empty collection, the entity's
// own default values) and has `present` false. Collections are ordered so
// that a file is applied in the same order every time.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <variant>

#include "acl/AclAction.h"
#include "acl/AclDirection.h"
#include "acl/AclType.h"
#include "acl/CpAclMode.h"
#include "acl/Ip6RuleConfig.h"
#include "acl/IpRuleConfig.h"
#include "acl/MacRuleConfig.h"
#include "acl/RuleStatus.h"
#include "acl/UniqueId.h"
#include "ip/VrfState.h"
#include "l3/VrfName.h"
#include "mivo/EthAddr.h"
#include "mivo/IntfId.h"
#include "mivo/NamespaceName.h"
#include "zel/String8.h"

namespace StateFile {

struct DesiredState {
  // ---- "acl/config" --------------------------------------------------------
  struct Rule {
    Acl::UniqueId id;
    std::variant<Acl::IpRuleConfig, Acl::Ip6RuleConfig, Acl::MacRuleConfig> config;
  };
  struct AclDefinition {
    bool hasCurrCfg = true;          // false: the ACL has no current configuration
    std::map<uint32_t, Rule> rules;  // by sequence number
    bool dynamic = false;
    double counterUpdateRequestTime = 0.0;
  };
  struct Service {
    uint8_t protocol = 0;
    uint16_t port = 0;
    uint16_t sport = 0;
    Zel::Name aclName;
    Acl::AclAction defaultAction = Acl::AclAction::permit;
  };
  using VrfServices = std::map<Zel::Name, Service>;
  struct AclFamily {
    std::map<Zel::Name, AclDefinition> acls;
    std::map<Mivo::IntfId, Zel::Name> cpAcl;
    std::map<L3::VrfName, Zel::Name> globalCpAcl;
    std::map<L3::VrfName, VrfServices> serviceAcl;
  };
  struct AclRoot {
    bool present = false;
    std::map<Acl::AclType, AclFamily> families;  // always ip, ipv6 and mac
    Acl::CpAclMode cpAclMode = Acl::CpAclMode::global;
    std::set<Zel::Name> services;
  };

  // ---- "acl/intf/config/all" -----------------------------------------------
  using Bindings = std::map<Mivo::IntfId, Zel::Name>;
  using FamilyBindings = std::map<Acl::AclDirection, Bindings>;  // always in and out
  struct IntfRoot {
    bool present = false;
    std::map<Acl::AclType, FamilyBindings> families;  // always ip, ipv6 and mac
  };

  // ---- interface statuses --------------------------------------------------
  struct IntfStatus {
    Zel::String8 deviceName;
    Mivo::EthAddr burnedInAddr;  // Ethernet interfaces only
  };
  struct IntfDir {
    bool present = false;
    std::map<Mivo::IntfId, IntfStatus> intfs;
  };

  // ---- VRFs and IP ---------------------------------------------------------
  struct Vrf {
    Ip::VrfState state = Ip::VrfState::unknown;
    Mivo::NamespaceName networkNamespace;
  };
  struct VrfDir {
    bool present = false;
    std::map<L3::VrfName, Vrf> vrfs;
  };
  struct IpIntf {
    std::optional<L3::VrfName> vrf;  // none: no layer-3 status
  };
  struct IpRoot {
    bool present = false;
    std::map<Mivo::IntfId, IpIntf> intfs;
  };

  // ---- "logging/config" ----------------------------------------------------
  struct Facility {
    int32_t logLevel = 7;
    int32_t defaultLogLevel = 7;
  };
  struct Logging {
    bool present = false;
    bool loggingOn = true;
    int32_t severityThreshold = 7;
    int32_t defaultSeverityThreshold = 7;
    double repeatInterval = 0.0;
    std::map<Zel::Name, Facility> facilities;
  };

  // ---- "redundancy/status" -------------------------------------------------
  struct Redundancy {
    bool present = false;
    uint32_t protocol = 0;
    uint32_t mode = 0;
    uint32_t switchoverStage = 0;
    uint32_t peerMode = 0;
  };

  // ---- "kni/ns/<namespace>/status" -----------------------------------------
  struct KernelNetInfo {
    Mivo::NamespaceName networkNamespace;
    std::map<uint32_t, Zel::String8> devices;  // by ifindex
  };

  // ---- "cell/<n>/acl/status/dp" --------------------------------------------
  struct AclStatus {
    Acl::UniqueId version;
    std::map<Acl::UniqueId, Acl::RuleStatus> ruleStatus;
    double counterUpdateTime = 0.0;
    bool countersIncomplete = false;
  };
  struct TypeStatus {
    std::map<Zel::Name, AclStatus> acls;
    std::map<Acl::AclDirection, Bindings> intf;
  };
  struct DpStatus {
    // Scalar attributes of Acl::StatusDp by name, as their text forms; an
    // attribute not listed keeps its default.
    std::map<std::string, Zel::String8> scalars;
    std::map<Acl::AclType, TypeStatus> status;
  };
  struct DpDir {
    bool present = false;
    std::map<Zel::Name, std::optional<DpStatus>> entries;  // none: a null entry
  };

  AclRoot aclConfig;
  IntfRoot intfConfig;
  IntfDir allIntfStatus;
  IntfDir localIntfStatus;
  IntfDir ethIntfStatus;
  VrfDir vrfStatus;
  IpRoot ipStatus;
  Logging logging;
  Redundancy redundancy;
  DpDir dpStatus;
  // By the namespace named in the path; "default" is always there.
  std::map<Mivo::NamespaceName, KernelNetInfo> kernelNetInfo;
  // The paths the agent writes that the file names (with createMissing off,
  // only these are created).
  bool aclStatusAllPresent = false;
  bool statusCpPresent = false;
};

}  // namespace StateFile

/*
 * Fills the DesiredState structures for kernel devices, interfaces, VRFs, logging and redundancy
 * from JsonReader positions. The methods keep no state of their own; readIntfDir and
 * readKernelNetInfo both add to a KernelNetInfo device map that the caller owns. The other methods
 * return at once on an absent value without setting present, so an absent section can be told from
 * an empty one. An optional field left out leaves its output untouched. A failed check throws at
 * the path of the value concerned, and the output may then be partly filled.
 */
#include "statefile/PlatformStatusReader.h"

#include <map>

#include "netns/NetnsPath.h"

namespace StateFile {

namespace {

// Severities run from 0 to this value, both ends included.
constexpr int64_t kMaxSeverity = 7;
constexpr const char* kDefaultVrf = "default";

// The range starts at 1, so 0 is refused, and its upper end makes the narrowing to 32 bits
// lossless.
uint32_t ifIndex(const JsonReader& value) {
  return uint32_t(value.unsignedIn(1, UINT32_MAX, "ifindex"));
}

// Records that an ifindex belongs to a device. Repeating the same pair is harmless, but one index
// with two names is refused: after 7 is "eth7", a second 7 for "eth8" fails and the message names
// "eth7".
void addDevice(const JsonReader& at, uint32_t index, const Zel::String8& name,
               DesiredState::KernelNetInfo* kni) {
  auto [it, added] = kni->devices.emplace(index, name);
  if (!added && it->second != name) {
    at.fail("ifindex " + std::to_string(index) + " is already the device " +
            JsonReader::quoted(it->second));
  }
}

// Takes two forms: a bare string is the device name alone, and an object can also give the
// ifindex. burnedInAddr is a known field for the eth kind alone, so for another kind expectFields
// has already refused it before the read below.
DesiredState::IntfStatus intfStatus(const JsonReader& value, PlatformStatusReader::IntfKind kind,
                                    DesiredState::KernelNetInfo* defaultNs) {
  DesiredState::IntfStatus status;
  if (value.isString()) {
    status.deviceName = value.text();
    return status;
  }
  if (kind == PlatformStatusReader::IntfKind::eth) {
    value.expectFields({"deviceName", "ifIndex", "burnedInAddr"});
  } else {
    value.expectFields({"deviceName", "ifIndex"});
  }
  if (auto v = value.member("deviceName"); v.present()) status.deviceName = v.text();
  if (auto v = value.member("burnedInAddr"); v.present()) {
    const std::string text = v.text();
    status.burnedInAddr = v.guard([&] { return Mivo::EthAddr(text); });
  }
  if (auto v = value.member("ifIndex"); v.present()) {
    // deviceName was read further up, whatever the order in the file, because the index is
    // recorded under that name. An empty deviceName counts as none.
    if (status.deviceName.empty()) v.fail("an ifindex needs a deviceName");
    addDevice(v, ifIndex(v), status.deviceName, defaultNs);
  }
  return status;
}

// A number is taken as it stands, without a check that it matches a named state; a text must be
// one that vrfStateFromText knows. Any other JSON type fails in text() with "expected a string".
Ip::VrfState vrfState(const JsonReader& value) {
  if (value.isNumber()) return Ip::VrfState(value.unsignedIn(0, UINT32_MAX, "state"));
  const std::string text = value.text();
  Ip::VrfState state = Ip::VrfState::unknown;
  if (!Ip::vrfStateFromText(text, &state)) {
    value.fail("unknown state " + JsonReader::quoted(text) + " (up, down, unknown or a number)");
  }
  return state;
}

Mivo::NamespaceName namespaceName(const JsonReader& value) {
  const std::string text = value.text();
  return value.guard([&] { return Mivo::NamespaceName(text); });
}

// Builds the message for a name that cannot be used and, when a path into the namespace folder was
// given, adds the name to use: "/var/run/netns/blue" gets "its name is 'blue'". The folder alone
// gets no such hint, since nothing follows the prefix.
std::string unusableNamespaceName(const std::string& ns) {
  std::string problem =
      JsonReader::quoted(ns) +
      " is not a network namespace name: the name of the namespace's file in /var/run/netns, "
      "one path component (no '/', not '.' or '..', no control byte)";
  for (const char* folder : {"/var/run/netns/", "/run/netns/"}) {
    const std::string prefix(folder);
    if (ns.size() > prefix.size() && ns.compare(0, prefix.size(), prefix) == 0) {
      problem += "; its name is " + JsonReader::quoted(ns.substr(prefix.size()));
      break;
    }
  }
  return problem;
}

int32_t severity(const JsonReader& value) {
  return int32_t(value.signedIn(0, kMaxSeverity, "severity"));
}

// The value is only held to 32 bits here; it is not compared with the values its field may have a
// meaning for.
uint32_t number32(const JsonReader& value) { return uint32_t(value.unsignedIn(0, UINT32_MAX)); }

}  // namespace

// The caller's ns stands unless the file gives networkNamespace. The value must be present:
// expectFields raises "missing" for an absent one.
void PlatformStatusReader::readKernelNetInfo(const JsonReader& value, const Mivo::NamespaceName& ns,
                                             DesiredState::KernelNetInfo* out) {
  out->networkNamespace = ns;
  value.expectFields({"networkNamespace", "devices"});
  if (auto v = value.member("networkNamespace"); v.present()) {
    out->networkNamespace = namespaceName(v);
  }
  if (auto devices = value.member("devices"); devices.present()) {
    devices.forEachMember([&](const std::string& key, const JsonReader& name) {
      const uint32_t index = uint32_t(name.decimalIn(key, 1, UINT32_MAX, "ifindex"));
      // The keys "7" and "07" differ as JSON keys but are one ifindex, which is caught here.
      // Unlike addDevice, this refuses an index already in the map even under the same name, so a
      // caller that fills one map through both this method and readIntfDir has to call this one
      // first.
      if (!out->devices.emplace(index, name.text()).second) {
        name.fail("ifindex " + key + " is given twice");
      }
    });
  }
}

void PlatformStatusReader::readIntfDir(const JsonReader& value, IntfKind kind,
                                       DesiredState::IntfDir* out,
                                       DesiredState::KernelNetInfo* defaultNs) {
  if (!value.present()) return;
  out->present = true;
  value.forEachMember([&](const std::string& intf, const JsonReader& status) {
    // The members come in key order, which is the map's: each goes in at
    // the end without a search.
    out->intfs.emplace_hint(out->intfs.end(), Mivo::IntfId(intf),
                            intfStatus(status, kind, defaultNs));
  });
}

// The default VRF must be in the agent's own namespace and may leave the field out; every other
// VRF must name a plain namespace that no other VRF in the file uses.
void PlatformStatusReader::readVrfs(const JsonReader& value, DesiredState::VrfDir* out) {
  if (!value.present()) return;
  out->present = true;
  // A VRF's start-up text replaces the whole rule set of its namespace, so a
  // VRF that resolved to the agent's own namespace, or to another VRF's,
  // would silently wipe out that VRF's rules.
  std::map<std::string, std::string> vrfOfNamespace;
  value.forEachMember([&](const std::string& name, const JsonReader& vrf) {
    const L3::VrfName vrfName = vrf.guard([&] { return L3::VrfName(name); });
    vrf.expectFields({"state", "networkNamespace"});
    if (name.empty()) vrf.fail("a VRF needs a name");
    DesiredState::Vrf& entry = out->vrfs[vrfName];
    if (auto v = vrf.member("state"); v.present()) entry.state = vrfState(v);
    const JsonReader nsValue = vrf.member("networkNamespace");
    if (nsValue.present()) entry.networkNamespace = namespaceName(nsValue);
    // Without the field this is the name a new entry starts with, and the default VRF's check
    // below judges that one too.
    const std::string ns = entry.networkNamespace.stringValue();
    if (name == kDefaultVrf) {
      if (!Mivo::NetnsPath::isOwn(ns)) {
        nsValue.fail("the default VRF is in the agent's own namespace, not " +
                     JsonReader::quoted(ns));
      }
      return;
    }
    if (!nsValue.present()) {
      vrf.fail("needs a networkNamespace of its own (only the default VRF is in the agent's)");
    }
    if (Mivo::NetnsPath::isOwn(ns)) {
      nsValue.fail(JsonReader::quoted(ns) +
                   " is the agent's own namespace, the default VRF's: every other VRF "
                   "needs a namespace of its own");
    }
    // The namespace file is found by its name; anything else (a path) makes
    // every apply of the VRF fail, later, one retry after the other.
    if (!Mivo::NetnsPath::isPlainName(ns)) nsValue.fail(unusableNamespaceName(ns));
    // Members come in key order, so the later key gets the error: if "blue" and "red" both name
    // "ns1", the failure is at red and mentions blue. The default VRF returned earlier and is not
    // in this map.
    auto [owner, added] = vrfOfNamespace.emplace(ns, name);
    if (!added) {
      nsValue.fail("namespace " + JsonReader::quoted(ns) + " is also that of VRF " +
                   JsonReader::quoted(owner->second));
    }
  });
}

// An interface is written either as the VRF name itself or as an object with "vrf". Both forms end
// in one reader, so a bad name is reported at the interface for the first and at its ".vrf" for
// the second. The VRF is not looked up among those readVrfs collected.
void PlatformStatusReader::readIpStatus(const JsonReader& value, DesiredState::IpRoot* out) {
  if (!value.present()) return;
  out->present = true;
  value.forEachMember([&](const std::string& intf, const JsonReader& status) {
    DesiredState::IpIntf& entry =
        out->intfs.emplace_hint(out->intfs.end(), Mivo::IntfId(intf), DesiredState::IpIntf())
            ->second;
    JsonReader vrf = status;
    if (!status.isString()) {
      status.expectFields({"vrf"});
      vrf = status.member("vrf");
    }
    // An object without "vrf" still leaves an entry for the interface, with the VRF that a new
    // IpIntf starts with.
    if (!vrf.present()) return;
    const std::string name = vrf.text();
    entry.vrf = vrf.guard([&] { return L3::VrfName(name); });
  });
}

void PlatformStatusReader::readLogging(const JsonReader& value, DesiredState::Logging* out) {
  if (!value.present()) return;
  out->present = true;
  value.expectFields({"loggingOn", "severityThreshold", "defaultSeverityThreshold",
                      "repeatInterval", "facilityConfig"});
  if (auto v = value.member("loggingOn"); v.present()) out->loggingOn = v.flag();
  if (auto v = value.member("severityThreshold"); v.present()) out->severityThreshold = severity(v);
  if (auto v = value.member("defaultSeverityThreshold"); v.present()) {
    out->defaultSeverityThreshold = severity(v);
  }
  if (auto v = value.member("repeatInterval"); v.present()) out->repeatInterval = v.number();
  if (auto facilities = value.member("facilityConfig"); facilities.present()) {
    facilities.forEachMember([&](const std::string& name, const JsonReader& facility) {
      facility.expectFields({"logLevel", "defaultLogLevel"});
      // The entry is made before its fields are read, so a facility given as {} is still listed,
      // with both levels as a new Facility has them.
      DesiredState::Facility& entry = out->facilities[Zel::Name(name)];
      if (auto v = facility.member("logLevel"); v.present()) entry.logLevel = severity(v);
      if (auto v = facility.member("defaultLogLevel"); v.present())
        entry.defaultLogLevel = severity(v);
    });
  }
}

// The four fields are independent: each may be given alone, and no combination of them is checked
// here.
void PlatformStatusReader::readRedundancy(const JsonReader& value, DesiredState::Redundancy* out) {
  if (!value.present()) return;
  out->present = true;
  value.expectFields({"protocol", "mode", "switchoverStage", "peerMode"});
  if (auto v = value.member("protocol"); v.present()) out->protocol = number32(v);
  if (auto v = value.member("mode"); v.present()) out->mode = number32(v);
  if (auto v = value.member("switchoverStage"); v.present()) out->switchoverStage = number32(v);
  if (auto v = value.member("peerMode"); v.present()) out->peerMode = number32(v);
}

}  // namespace StateFile

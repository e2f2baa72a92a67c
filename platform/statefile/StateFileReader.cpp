/*
 * Builds the DesiredState in two passes over the root object. The first refuses unknown keys and
 * reads the kernel network information at once; the second takes the remaining paths in a fixed
 * order, whatever their order in the file. The interface directories need the first pass finished,
 * because they add devices to the default namespace it may have read.
 */
#include "statefile/StateFileReader.h"

#include "statefile/AclConfigReader.h"
#include "statefile/DpStatusReader.h"
#include "statefile/JsonReader.h"
#include "statefile/PlatformStatusReader.h"

namespace StateFile {

namespace {

using IntfKind = PlatformStatusReader::IntfKind;

// An agent-written path: only "{}" (create it) is accepted.
bool agentWritten(const JsonReader& value) {
  // False here does not keep the path from being created: the loader still does so under
  // createMissing.
  if (!value.present()) return false;
  value.expectObject();
  value.forEachMember([](const std::string&, const JsonReader& member) {
    member.fail("written by the agent: the state file may only name it with {}");
  });
  return true;
}

}  // namespace

DesiredState StateFileReader::read(const nlohmann::json& document, const std::string& source,
                                   std::vector<Warning>* warnings) const {
  const JsonReader root(document, source, warnings);
  if (!document.is_object()) root.fail("a state file is one JSON object keyed by path");
  // Keys in this list are only recognised in the first pass and read further down; a path added
  // below must be added here too, or it is refused as unknown.
  const std::string_view known[] = {
      paths_.aclConfig,       paths_.intfConfig,     paths_.logging,      paths_.allIntfStatus,
      paths_.ethIntfStatus,   paths_.ipStatus,       paths_.redundancy,   paths_.statusDp,
      paths_.localIntfStatus, paths_.vrfStatusLocal, paths_.aclStatusAll, paths_.statusCp,
  };
  DesiredState state;
  root.forEachMember([&](const std::string& path, const JsonReader& value) {
    for (std::string_view k : known) {
      if (k == path) return;
    }
    const std::optional<std::string> ns = StatePaths::kernelNetInfoNamespace(path);
    if (!ns) value.fail("unknown state-database path");
    const Mivo::NamespaceName name = value.guard([&] { return Mivo::NamespaceName(*ns); });
    // Indexing the map makes the entry even for an empty object, so the namespace counts as named
    // by the file.
    PlatformStatusReader::readKernelNetInfo(value, name, &state.kernelNetInfo[name]);
  });

  // Interface entries that name an ifindex add to the default namespace's
  // devices, given in the file or not.
  const Mivo::NamespaceName defaultNs(Mivo::DEFAULT_NS);
  DesiredState::KernelNetInfo implicitDefault;
  implicitDefault.networkNamespace = defaultNs;
  auto found = state.kernelNetInfo.find(defaultNs);
  // Points into the map entry when the file gave one, so nothing may replace that entry until the
  // interface directories are read.
  DesiredState::KernelNetInfo* devices =
      found != state.kernelNetInfo.end() ? &found->second : &implicitDefault;
  PlatformStatusReader::readIntfDir(root.member(paths_.allIntfStatus), IntfKind::all,
                                    &state.allIntfStatus, devices);
  PlatformStatusReader::readIntfDir(root.member(paths_.localIntfStatus), IntfKind::local,
                                    &state.localIntfStatus, devices);
  PlatformStatusReader::readIntfDir(root.member(paths_.ethIntfStatus), IntfKind::eth,
                                    &state.ethIntfStatus, devices);
  // Holds devices only if the file gave no entry for the default namespace, so an existing entry
  // is never overwritten; with no devices, no entry is made and the path stays unnamed.
  if (!implicitDefault.devices.empty()) state.kernelNetInfo[defaultNs] = implicitDefault;

  PlatformStatusReader::readVrfs(root.member(paths_.vrfStatusLocal), &state.vrfStatus);
  PlatformStatusReader::readIpStatus(root.member(paths_.ipStatus), &state.ipStatus);
  PlatformStatusReader::readLogging(root.member(paths_.logging), &state.logging);
  PlatformStatusReader::readRedundancy(root.member(paths_.redundancy), &state.redundancy);
  DpStatusReader::read(root.member(paths_.statusDp), &state.dpStatus);
  AclConfigReader::readAclConfig(root.member(paths_.aclConfig), &state.aclConfig);
  AclConfigReader::readIntfConfig(root.member(paths_.intfConfig), &state.intfConfig);
  state.aclStatusAllPresent = agentWritten(root.member(paths_.aclStatusAll));
  state.statusCpPresent = agentWritten(root.member(paths_.statusCp));
  return state;
}

}  // namespace StateFile

/*
 * Copies each section of a parsed state file onto the live entity it describes. The functions are
 * independent of one another and keep no state between calls. Those that own a map of entities
 * first delete the members the file does not list, then walk the wanted ones and set the fields on
 * the member that the map's Is call returns.
 */
#include "statefile/PlatformStatusWriter.h"

#include "statefile/MapSync.h"

namespace StateFile {

void PlatformStatusWriter::writeIntfDir(Interface::AllIntfStatusDir& dir,
                                        const DesiredState::IntfDir& want) {
  delAbsent(dir.intfStatusMap(), want.intfs,
            [&](const Mivo::IntfId& intf) { dir.intfStatusDel(intf); });
  for (const auto& [intf, status] : want.intfs) {
    dir.intfStatusIs(intf)->deviceNameIs(status.deviceName);
  }
}

void PlatformStatusWriter::writeEthDir(Interface::EthIntfStatusDir& dir,
                                       const DesiredState::IntfDir& want) {
  delAbsent(dir.intfStatusMap(), want.intfs,
            [&](const Mivo::IntfId& intf) { dir.intfStatusDel(intf); });
  for (const auto& [intf, status] : want.intfs) {
    Zel::Ptr<Interface::EthIntfStatus> eth = dir.intfStatusIs(intf);
    eth->deviceNameIs(status.deviceName);
    eth->burnedInAddrIs(status.burnedInAddr);
  }
}

void PlatformStatusWriter::writeVrfs(Ip::AllVrfStatusLocal& all, const DesiredState::VrfDir& want) {
  // Deleting comes first, so a namespace that passes from a removed VRF to a new one is not named
  // by both at once.
  delAbsent(all.vrfMap(), want.vrfs, [&](const L3::VrfName& vrf) { all.vrfDel(vrf); });
  for (const auto& [name, vrf] : want.vrfs) {
    Zel::Ptr<Ip::VrfStatusLocal> status = all.vrfIs(name);
    status->networkNamespaceIs(vrf.networkNamespace);
    // Set after the namespace, so code that reacts to the state finds the namespace already in
    // place.
    status->stateIs(vrf.state);
  }
}

void PlatformStatusWriter::writeIpStatus(Ip::Status& status, const DesiredState::IpRoot& want) {
  delAbsent(status.ipIntfStatusMap(), want.intfs,
            [&](const Mivo::IntfId& intf) { status.ipIntfStatusDel(intf); });
  for (const auto& [intf, ip] : want.intfs) {
    Zel::Ptr<Ip::IpIntfStatus> intfStatus = status.ipIntfStatusIs(intf);
    // Without a VRF the interface has no layer-3 status at all: the handle is cleared, not left on
    // a status that still names the old VRF.
    if (!ip.vrf) {
      intfStatus->l3StatusIs(nullptr);
      continue;
    }
    Zel::Ptr<L3::Intf::Status> l3 = intfStatus->l3Status();
    // An interface moved from one VRF to another keeps its status object; only the VRF in it
    // changes.
    if (l3) {
      l3->vrfIs(*ip.vrf);
      continue;
    }
    // Complete before the handle announces it.
    l3 = Zel::make<L3::Intf::Status>(intf);
    l3->vrfIs(*ip.vrf);
    intfStatus->l3StatusIs(l3);
  }
}

void PlatformStatusWriter::writeLogging(Zel::LogConfig& config, const DesiredState::Logging& want) {
  delAbsent(config.facilityConfigMap(), want.facilities,
            [&](const Zel::Name& name) { config.facilityConfigDel(name); });
  for (const auto& [name, facility] : want.facilities) {
    Zel::Ptr<Zel::LogFacilityConfig> entry = config.facilityConfigIs(name);
    entry->logLevelIs(facility.logLevel);
    entry->defaultLogLevelIs(facility.defaultLogLevel);
  }
  config.severityThresholdIs(want.severityThreshold);
  config.defaultSeverityThresholdIs(want.defaultSeverityThreshold);
  config.repeatIntervalIs(want.repeatInterval);
  // Written last, so logging that this call switches on starts with its levels, thresholds and
  // repeat interval already set.
  config.loggingOnIs(want.loggingOn);
}

void PlatformStatusWriter::writeRedundancy(Redundancy::RedundancyStatus& status,
                                           const DesiredState::Redundancy& want) {
  status.protocolIs(want.protocol);
  status.modeIs(want.mode);
  status.switchoverStageIs(want.switchoverStage);
  status.peerModeIs(want.peerMode);
}

void PlatformStatusWriter::writeKernelNetInfo(KernelNetInfo::Status& status,
                                              const DesiredState::KernelNetInfo& want) {
  status.networkNamespaceIs(want.networkNamespace);
  // Entries are keyed by ifindex and hold a bare name, not an entity: a device renamed under index
  // 7 keeps its key and gets the new name. The wanted devices include those that interface entries
  // added while the file was read.
  syncValues(
      status.deviceNameMap(), want.devices,
      [&](uint32_t index, const Zel::String8& name) { status.deviceNameIs(index, name); },
      [&](uint32_t index) { status.deviceNameDel(index); });
}

}  // namespace StateFile

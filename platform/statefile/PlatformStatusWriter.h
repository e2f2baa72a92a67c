#pragma once
// Brings the platform status entities (interface directories, local VRF
// statuses, IP status, log configuration, redundancy status, kernel network
// information) to what a state file asks for, writing only what differs.
//
// Members that stay keep their identity; members the file no longer lists
// are removed with their Del. An interface's layer-3 status is a handle the
// writer fills with an L3::Intf::Status of its own making, kept (and written
// in place) while the interface names a VRF.

#include "interface/AllIntfStatusDir.h"
#include "interface/EthIntfStatusDir.h"
#include "ip/AllVrfStatusLocal.h"
#include "ip/IpStatus.h"
#include "kni/KernelNetInfoStatus.h"
#include "redundancy/RedundancyStatus.h"
#include "statefile/DesiredState.h"
#include "zel/LogConfig.h"

namespace StateFile {

class PlatformStatusWriter {
 public:
  // Also serves the local directory (an AllIntfStatusLocalDir).
  static void writeIntfDir(Interface::AllIntfStatusDir& dir, const DesiredState::IntfDir& want);
  static void writeEthDir(Interface::EthIntfStatusDir& dir, const DesiredState::IntfDir& want);
  static void writeVrfs(Ip::AllVrfStatusLocal& all, const DesiredState::VrfDir& want);
  static void writeIpStatus(Ip::Status& status, const DesiredState::IpRoot& want);
  static void writeLogging(Zel::LogConfig& config, const DesiredState::Logging& want);
  static void writeRedundancy(Redundancy::RedundancyStatus& status,
                              const DesiredState::Redundancy& want);
  static void writeKernelNetInfo(KernelNetInfo::Status& status,
                                 const DesiredState::KernelNetInfo& want);
};

}  // namespace StateFile

#pragma once
// Reads the platform statuses of a state file: the interface directories,
// the local VRF statuses, the IP status, the log configuration, the
// redundancy status and the kernel network information.
//
// An interface entry may name its device's ifindex; it then joins the
// devices of the default namespace's kernel network information, which must
// not name another device under that ifindex.
//
// Every VRF but "default" must name a network namespace of its own: one
// that is not the agent's ("" or "default") and that no other VRF names. The
// VRF "default", if listed, is in the agent's namespace; a VRF needs a name.

#include "statefile/DesiredState.h"
#include "statefile/JsonReader.h"

namespace StateFile {

class PlatformStatusReader {
 public:
  enum class IntfKind { all, local, eth };
  // Read the kernel network information first: interface entries add their
  // ifindexes to it.
  static void readKernelNetInfo(const JsonReader& value, const Mivo::NamespaceName& ns,
                                DesiredState::KernelNetInfo* out);
  static void readIntfDir(const JsonReader& value, IntfKind kind, DesiredState::IntfDir* out,
                          DesiredState::KernelNetInfo* defaultNs);
  static void readVrfs(const JsonReader& value, DesiredState::VrfDir* out);
  static void readIpStatus(const JsonReader& value, DesiredState::IpRoot* out);
  static void readLogging(const JsonReader& value, DesiredState::Logging* out);
  static void readRedundancy(const JsonReader& value, DesiredState::Redundancy* out);
};

}  // namespace StateFile

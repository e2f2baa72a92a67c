#pragma once
// The host's check of the VRFs' namespaces in each state file it applies for
// real, by what the namespaces are (device and inode), not by their names.
//
// Refused, as a problem of the VRF's networkNamespace: two VRFs whose
// namespaces are one under two names (a bind mount of another VRF's); the
// loader's check of each VRF has refused the host's own namespace before. A
// namespace that does not exist yet is not refused (it may come later): it
// gets one warning line on standard error, once until it exists.

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "statefile/StateFileLoader.h"

namespace VantorHost {

class VrfNamespaceCheck {
 public:
  VrfNamespaceCheck(std::string stateFile, FILE* warnings = stderr)
      : stateFile_(std::move(stateFile)), warnings_(warnings) {}

  std::optional<StateFile::LoaderOptions::VrfNamespaceProblem> operator()(
      const StateFile::LoaderOptions::VrfNamespaces& vrfs);

 private:
  std::string stateFile_;
  FILE* warnings_;
  // The VRFs and namespaces warned about as missing, until they exist.
  std::set<std::pair<std::string, std::string>> warned_;
};

}  // namespace VantorHost

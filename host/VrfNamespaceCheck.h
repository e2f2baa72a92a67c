#pragma once
// The host's check of the VRFs' namespaces in each state file it applies for
// real, by what the namespaces are (device and inode), not by their names.
//
// Refused, as a problem of the VRF's networkNamespace: two VRFs whose
// namespaces are one under two names (a bind mount of another VRF's); the
// loader's check of each VRF has refused the host's own namespace before;
// with locks, a namespace another host holds (NamespaceLock), whether the
// VRF is new or not: the file would set it up and have it programmed. A
// namespace that does not exist yet is not refused (it may
// come later): it gets one warning line on standard error, once until it
// exists.
//
// With locks, every existing namespace of a file passed is held for its VRF
// (VrfNamespaceLocks); the namespace watch lets go of those the running
// state does not name.

#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "VrfNamespaceLocks.h"
#include "statefile/StateFileLoader.h"

namespace VantorHost {

class VrfNamespaceCheck {
 public:
  VrfNamespaceCheck(std::string stateFile, std::shared_ptr<VrfNamespaceLocks> locks = nullptr,
                    FILE* warnings = stderr)
      : stateFile_(std::move(stateFile)), locks_(std::move(locks)), warnings_(warnings) {}

  std::optional<StateFile::LoaderOptions::VrfNamespaceProblem> operator()(
      const StateFile::LoaderOptions::VrfNamespaces& vrfs);

 private:
  std::string stateFile_;
  std::shared_ptr<VrfNamespaceLocks> locks_;
  FILE* warnings_;
  // The VRFs and namespaces warned about as missing, until they exist.
  std::set<std::pair<std::string, std::string>> warned_;
};

}  // namespace VantorHost

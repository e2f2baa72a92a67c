#pragma once
// Seeds the embedded state database from a JSON state file (the stand-in for
// what the platform's other agents would write), and applies later versions
// of the file as differences. The format is described in docs/state-file.md.
//
// Promises:
//  - A file is read and checked whole before anything is written: bad input
//    raises StateFile::Error (file, JSON path, problem) and leaves the store
//    exactly as it was.
//  - The first apply creates the entities and puts them at their paths; a
//    later apply writes into the entities already there (the same objects
//    stay), changing only what differs, so only what changed is announced.
//    Members the new file no longer lists are removed with their Del; members
//    that stay are updated in place, never re-created. An ACL whose rules
//    changed gets a new version as its current configuration.
//  - With createMissing (the default) every path the agent mounts exists
//    after an apply, the file naming it or not: an omitted path holds an
//    empty entity. The paths the agent writes ("acl/status/all" and the
//    cell's "acl/status/cp") are created with their per-type entries (ip
//    and ipv6, empty) and otherwise never written. Without
//    createMissing only the paths the file names are created, so a test can
//    leave one out on purpose.
//  - A path an earlier file described and a later one omits is brought to
//    the empty entity; it stays in the store.
//  - An entity of another type at one of the paths is an Error (nothing is
//    written).
//  - Names that reach iptables texts (ACL, service, interface, device names)
//    are taken as they stand.
//  - A file is read only when it is a file of at most kMaxFileBytes; a
//    directory or a larger file is an Error, told before anything is read.
//  - Every error of the JSON library is an Error (see JsonParse.h).
//  - A file that applies may still name what it does not define (see
//    ReferenceCheck.h), or say what the kernel rules leave out (an address
//    with host bits, a rule criterion no kernel rule holds; see
//    StateFileReader.h): it is applied as written, and each such thing is
//    returned as a Warning.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "statefile/DesiredState.h"
#include "statefile/StateFileError.h"
#include "statefile/StateFileWarning.h"
#include "statefile/StatePaths.h"
#include "zorbel/EntityManager.h"

namespace StateFile {

// The largest state file read: thousands of ACL rules take a few MiB, and a
// file is held whole, parsed, while it is read.
inline constexpr size_t kMaxFileBytes = size_t(64) << 20;

struct LoaderOptions {
  // Create the entity of every mounted path the file omits.
  bool createMissing = true;
  // The cell of the cell-local paths ("cell/<cell>/...").
  int cell = 1;
  // When set, asked about the namespace of every VRF but "default" once the
  // file's own checks passed: a non-empty answer refuses the file, with the
  // answer as the problem of that VRF's networkNamespace. The host uses it
  // to refuse a VRF whose namespace is the one the agent runs in.
  std::function<std::string(const Mivo::NamespaceName&)> vrfNamespaceCheck = nullptr;
  // When set, asked after vrfNamespaceCheck about the namespaces of all the
  // file's VRFs but "default" together: a VRF and a problem refuse the file,
  // with the problem as that VRF's networkNamespace's. The host uses it to
  // refuse two VRFs whose namespaces are one under two names.
  struct VrfNamespaceProblem {
    L3::VrfName vrf;
    std::string problem;
  };
  using VrfNamespaces = std::map<L3::VrfName, Mivo::NamespaceName>;
  std::function<std::optional<VrfNamespaceProblem>(const VrfNamespaces&)> vrfNamespacesCheck =
      nullptr;
};

class Loader {
 public:
  using Options = LoaderOptions;

  explicit Loader(Zel::Ptr<Zorbel::EntityManager> store, Options options = {});

  // Reads the regular file at `path` and applies it; the error names the path.
  // Anything else (a FIFO, a device) is refused without waiting on it.
  // Returns the warnings of the applied file.
  std::vector<Warning> apply(const std::string& path);
  // Applies a state file's text; the error names `sourceName`.
  std::vector<Warning> applyText(const std::string& jsonText, const std::string& sourceName);

  const Options& options() const { return options_; }
  const StatePaths& paths() const { return paths_; }

 private:
  struct Targets;
  void checkVrfNamespaces(const DesiredState& state, const std::string& source) const;
  Targets resolve(const DesiredState& state, const std::string& source) const;
  void write(const DesiredState& state, const Targets& targets);

  Zel::Ptr<Zorbel::EntityManager> store_;
  Options options_;
  StatePaths paths_;
  // The kernel network information paths this loader has provided.
  std::set<Mivo::NamespaceName> kernelNetInfo_;
};

}  // namespace StateFile

/*
 * Works in two passes over a file's VRFs: the first opens each namespace and looks for two VRFs
 * sharing one, the second takes the locks. Warnings about missing namespaces come last, so a
 * refused file prints none and leaves the remembered set as it was.
 */
#include "VrfNamespaceCheck.h"

#include <cerrno>
#include <map>
#include <vector>

#include "netns/NetnsPath.h"

namespace VantorHost {

std::optional<StateFile::LoaderOptions::VrfNamespaceProblem> VrfNamespaceCheck::operator()(
    const StateFile::LoaderOptions::VrfNamespaces& vrfs) {
  struct Present {
    const L3::VrfName* vrf;
    // Kept open between the passes: an open descriptor keeps the namespace alive, so its inode
    // cannot pass to another.
    Mivo::UniqueFd ns;
    Mivo::NamespaceIdentity id;
  };
  std::map<Mivo::NamespaceIdentity, const L3::VrfName*> vrfOf;
  std::set<std::pair<std::string, std::string>> missing;
  std::vector<Present> present;
  for (const auto& [vrf, ns] : vrfs) {
    const std::string name = ns.stringValue();
    // A name that is not a file name is the programmer's to refuse.
    if (!Mivo::NetnsPath::isPlainName(name)) continue;
    Mivo::UniqueFd fd(Mivo::NetnsPath::open(name));
    const auto id = fd.valid() ? Mivo::NetnsPath::identity(fd.get()) : std::nullopt;
    if (!id) {
      // Only ENOENT counts as missing; a namespace that fails otherwise is skipped without a
      // warning or a lock.
      if (errno == ENOENT) missing.emplace(vrf.stringValue(), name);
      continue;
    }
    auto [other, added] = vrfOf.emplace(*id, &vrf);
    if (!added) {
      return StateFile::LoaderOptions::VrfNamespaceProblem{
          vrf, "namespace '" + Mivo::NetnsPath::printable(name) + "' is that of VRF '" +
                   other->second->stringValue() + "' under another name"};
    }
    present.push_back(Present{&vrf, std::move(fd), *id});
  }
  if (locks_) {
    for (Present& p : present) {
      const std::string vrf = p.vrf->stringValue();
      const std::string problem = locks_->hold(vrf, std::move(p.ns), p.id);
      if (!problem.empty()) {
        return StateFile::LoaderOptions::VrfNamespaceProblem{*p.vrf, problem};
      }
    }
  }
  for (const auto& [vrf, name] : missing) {
    if (warned_.contains({vrf, name})) continue;
    std::fprintf(warnings_,
                 "vantor-host: warning: %s: VRF '%s': network namespace '%s' does not exist (yet): "
                 "the VRF's rules cannot be applied until it does\n",
                 stateFile_.c_str(), Mivo::NetnsPath::printable(vrf).c_str(),
                 Mivo::NetnsPath::printable(name).c_str());
  }
  // Replaced, not merged: a namespace that appeared drops out, and is warned about again if it
  // vanishes later.
  warned_ = std::move(missing);
  return std::nullopt;
}

}  // namespace VantorHost

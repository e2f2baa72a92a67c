/*
 * Keeps two maps in step: held_ gives each namespace identity its open descriptor, its lock and
 * the VRFs that use it, and ofVrf_ gives each VRF its identities. hold() writes both maps.
 * release() and releaseAllBut() walk a VRF's identities, call drop() for the held_ side and then
 * clear the ofVrf_ side themselves.
 */
#include "VrfNamespaceLocks.h"

namespace VantorHost {

std::string VrfNamespaceLocks::hold(const std::string& vrf, Mivo::UniqueFd ns,
                                    const Mivo::NamespaceIdentity& id) {
  auto it = held_.find(id);
  if (it == held_.end()) {
    std::string why;
    std::unique_ptr<NamespaceLock> lock = NamespaceLock::take(id, &why);
    // Neither map has changed yet, so a refusal leaves no trace, and `ns` closes on return. It
    // also closes when the identity is held already, as the first descriptor is kept.
    if (!lock) return why;
    it = held_.emplace(id, Held{std::move(ns), std::move(lock), {}}).first;
  }
  it->second.vrfs.insert(vrf);
  ofVrf_[vrf].insert(id);
  return {};
}

void VrfNamespaceLocks::drop(const std::string& vrf, const Mivo::NamespaceIdentity& id) {
  auto it = held_.find(id);
  if (it == held_.end()) return;
  it->second.vrfs.erase(vrf);
  if (it->second.vrfs.empty()) held_.erase(it);
}

void VrfNamespaceLocks::release(const std::string& vrf) {
  auto of = ofVrf_.find(vrf);
  if (of == ofVrf_.end()) return;
  // drop() leaves ofVrf_ alone, so this set can be walked while held_ shrinks.
  for (const Mivo::NamespaceIdentity& id : of->second) drop(vrf, id);
  ofVrf_.erase(of);
}

void VrfNamespaceLocks::releaseAllBut(const std::string& vrf, const Mivo::NamespaceIdentity& keep) {
  auto of = ofVrf_.find(vrf);
  if (of == ofVrf_.end()) return;
  for (auto id = of->second.begin(); id != of->second.end();) {
    if (*id == keep) {
      ++id;
      continue;
    }
    drop(vrf, *id);
    id = of->second.erase(id);
  }
  // No empty set stays behind, so vrfs() names just the VRFs that hold something.
  if (of->second.empty()) ofVrf_.erase(of);
}

bool VrfNamespaceLocks::holds(const std::string& vrf, const Mivo::NamespaceIdentity& id) const {
  auto of = ofVrf_.find(vrf);
  return of != ofVrf_.end() && of->second.contains(id);
}

std::set<std::string> VrfNamespaceLocks::vrfs() const {
  std::set<std::string> out;
  for (const auto& [vrf, ids] : ofVrf_) out.insert(vrf);
  return out;
}

}  // namespace VantorHost

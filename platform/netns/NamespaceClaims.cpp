#include "netns/NamespaceClaims.h"

namespace Mivo {

std::string NamespaceClaims::claim(const void* holder, const NamespaceIdentity& id,
                                   const std::string& vrfName) {
  auto held = held_.find(holder);
  if (held != held_.end() && held->second == id) return {};
  auto owner = owners_.find(id);
  if (owner != owners_.end() && owner->second.vrfName != vrfName) return owner->second.vrfName;
  release(holder);
  Owner& o = owners_[id];
  o.vrfName = vrfName;
  ++o.holders;
  held_[holder] = id;
  return {};
}

void NamespaceClaims::release(const void* holder) {
  auto held = held_.find(holder);
  if (held == held_.end()) return;
  auto owner = owners_.find(held->second);
  if (owner != owners_.end() && --owner->second.holders == 0) owners_.erase(owner);
  held_.erase(held);
}

}  // namespace Mivo

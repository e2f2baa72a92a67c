/*
 * Records shared-memory mounts and resolves them against the entity manager's store at lookup
 * time. doMount keeps the request even when it returns false, so getEntity can still find an
 * entity put at that path later.
 */
#include "zorbel/ZelBrenno.h"

#include "zel/Trace.h"

namespace ZelBrenno {

bool Mount::doMount(const Zel::String8& path, const Zel::String8& type, const MountInfo& info) {
  mounts_.push_back({path, type, info});
  Zel::Ptr<Zel::Entity> e = entityManager_ ? entityManager_->store()->getEntity(path) : nullptr;
  if (!e || type != e->fwkType()) {
    ZEL_TRACE("Zorbel", 0, "ZelBrenno",
              "shared-memory mount of "
                  << path << " (" << type
                  << "): " << (e ? "the entity there is another type" : "nothing at that path"));
    return false;
  }
  return true;
}

Zel::Ptr<Zel::Entity> Mount::getEntity(const Zel::String8& path) const {
  if (!entityManager_) return nullptr;
  // A path may be mounted under several types; a mismatch moves on to the next record.
  for (const Mounted& m : mounts_) {
    if (m.path != path) continue;
    Zel::Ptr<Zel::Entity> e = entityManager_->store()->getEntity(path);
    if (e && m.type == e->fwkType()) return e;
  }
  return nullptr;
}

}  // namespace ZelBrenno

/*
 * Keeps entities by path and lets a mounter collect a chosen set of them through a mount group.
 * Store and group are the same class: a group is an instance whose store_ is set. On a group,
 * doMount queues requests, doClose ends the queuing and schedules doComplete, and doComplete
 * copies the matching entities into the group's own map before it calls the mounter. The asserts
 * hold callers to that order: no mount and no second close once closed_ is set.
 */
#include "zorbel/EntityManager.h"

#include <algorithm>

#include "zel/Trace.h"
#include "zorbel/MountCompletion.h"

namespace Zorbel {

EntityManager::~EntityManager() = default;

Zel::Ptr<Zel::Entity> EntityManager::getEntity(const Zel::String8& path) const {
  const Zel::Ptr<Zel::Entity>* e = entities_.lookup(path);
  return e ? *e : Zel::Ptr<Zel::Entity>();
}

void EntityManager::entityIs(const Zel::String8& path, const Zel::Ptr<Zel::Entity>& entity) {
  if (entity) {
    entities_.insert_or_assign(path, entity);
  } else {
    entities_.erase(path);
  }
}

std::vector<Zel::String8> EntityManager::paths() const {
  std::vector<Zel::String8> out;
  out.reserve(entities_.size());
  for (const auto& kv : entities_) out.push_back(kv.first);
  std::sort(out.begin(), out.end());
  return out;
}

Zel::Ptr<EntityManager> EntityManager::getMountGroup(Mounter* mounter) {
  Zel::Ptr<EntityManager> group(new EntityManager());
  group->store_ = this;
  // store_ is a raw pointer; this second reference keeps the store alive as long as the group.
  group->storeRef_ = this;
  group->mounter_ = mounter;
  return group;
}

void EntityManager::doMount(const Mount& mount) {
  ZEL_ASSERT(store_ && !closed_);
  mounts_.push_back(mount);
}

void EntityManager::doClose(bool /*wait*/, const Zel::String8& /*text*/, double /*timeout*/) {
  ZEL_ASSERT(store_ && !closed_);
  closed_ = true;
  // The group holds the pending call; a group dropped before the loop ran
  // cancels it, so capturing `this` is safe.
  completion_ = scheduleMountCompletion([this] {
    // The mounter may drop its last reference to the group during the callback; this one keeps the
    // members valid until doComplete returns.
    Zel::Ptr<EntityManager> keep(this);
    doComplete();
  });
}

void EntityManager::doComplete() {
  // Completes at most once, and not before doClose.
  if (!closed_ || completed_) return;
  completed_ = true;
  completion_ = nullptr;
  MountStatus status;
  for (const Mount& m : mounts_) {
    Zel::Ptr<Zel::Entity> e = store_->getEntity(m.path);
    if (!e) {
      ZEL_TRACE("Zorbel", 0, "Zorbel",
                "mount of " << m.path << " (" << m.type << "): nothing at that path");
      ++status.absent;
      continue;
    }
    if (m.type != e->fwkType()) {
      ZEL_TRACE(
          "Zorbel", 0, "Zorbel",
          "mount of " << m.path << " (" << m.type << "): the entity there is a " << e->fwkType());
      ++status.absent;
      continue;
    }
    entities_.insert_or_assign(m.path, e);
    ++status.mounted;
  }
  status.complete = true;
  if (mounter_) mounter_->zorbelMountsComplete(status, Zel::Ptr<EntityManager>(this));
}

}  // namespace Zorbel

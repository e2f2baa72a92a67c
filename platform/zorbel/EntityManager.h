#pragma once
// The state database, in process.
//
// An EntityManager holds entities by path ("acl/config"). Whoever provides
// an entity (in this stand-in: the state-file loader or a test) puts it at
// its path with entityIs; agents mount paths through a mount group and take
// the entities with getEntity once the group has completed.
//
// A mount group collects (path, type, mode) requests; doClose completes the
// group on the activity loop's next pass and then tells its mounter. A mount
// completes with its entity absent (and a level-0 trace) when nobody provides
// the path or the entity there is of another type than the mount names; it is
// never an error for the mounter. Mode texts are kept as they stand.

#include <functional>
#include <vector>

#include "zel/Entity.h"
#include "zel/HashMap.h"
#include "zel/String8.h"

namespace Zorbel {

struct Mount {
  Mount(Zel::String8 path, Zel::String8 type, Zel::String8 mode)
      : path(std::move(path)), type(std::move(type)), mode(std::move(mode)) {}
  Zel::String8 path;
  Zel::String8 type;
  Zel::String8 mode;
};

// How a mount group completed.
struct MountStatus {
  bool complete = false;
  size_t mounted = 0;  // mounts that found their entity
  size_t absent = 0;   // mounts that completed without one
};

class EntityManager;

// Told when its mount group has completed.
class Mounter {
 public:
  virtual ~Mounter() = default;
  virtual void zorbelMountsComplete(const MountStatus& status,
                                    const Zel::Ptr<EntityManager>& mountGroup) = 0;
};

class EntityManager : public Zel::PtrInterface {
 public:
  EntityManager() = default;
  ~EntityManager() override;

  // The entity at a path (null when none). A mount group answers only for
  // what it mounted.
  virtual Zel::Ptr<Zel::Entity> getEntity(const Zel::String8& path) const;

  // Providers: put an entity at a path (null removes it).
  void entityIs(const Zel::String8& path, const Zel::Ptr<Zel::Entity>& entity);
  size_t entityCount() const { return entities_.size(); }
  // Every provided path, for the host's status dump and tests.
  std::vector<Zel::String8> paths() const;

  // The store itself (for a mount group, the store behind it).
  EntityManager* store() { return store_ ? store_ : this; }

  // A new mount group for the mounter, on this store.
  Zel::Ptr<EntityManager> getMountGroup(Mounter* mounter);

  // Mount-group operations (only meaningful on a mount group).
  virtual void doMount(const Mount& mount);
  virtual void doClose(bool wait, const Zel::String8& text, double timeout);
  const std::vector<Mount>& mounts() const { return mounts_; }
  bool closed() const { return closed_; }
  bool completed() const { return completed_; }
  // Completes a closed group now (the activity loop calls this; tests may).
  void doComplete();

 private:
  EntityManager* store_ = nullptr;  // the store behind a mount group
  Zel::Ptr<EntityManager> storeRef_;
  Mounter* mounter_ = nullptr;
  Zel::HashMap<Zel::String8, Zel::Ptr<Zel::Entity>> entities_;
  std::vector<Mount> mounts_;
  bool closed_ = false;
  bool completed_ = false;
  Zel::Ptr<Zel::PtrInterface> completion_;  // the pending completion on the loop
};

}  // namespace Zorbel

#pragma once
// The shared-memory tables, served here from the same in-process store as
// the state database: a mount of a path with a type and mount information
// makes the entity at that path (when it has that type) available through
// getEntity.

#include <vector>

#include "zorbel/EntityManager.h"

namespace ZelBrenno {

// How a shared-memory table is mounted. The values are kept as given; the
// in-process store has no use for them.
struct MountInfo {
  MountInfo() = default;
  MountInfo(int mode, bool flagA, bool flagB) : mode(mode), flagA(flagA), flagB(flagB) {}
  int mode = 0;
  bool flagA = false;
  bool flagB = false;
};

class Mount : public Zel::PtrInterface {
 public:
  explicit Mount(const Zel::Ptr<Zorbel::EntityManager>& entityManager)
      : entityManager_(entityManager) {}

  void handleInitialized() { initialized_ = true; }
  bool initialized() const { return initialized_; }

  // Returns whether an entity of that type is at the path.
  bool doMount(const Zel::String8& path, const Zel::String8& type, const MountInfo& info);
  // The mounted entity at the path, or null.
  Zel::Ptr<Zel::Entity> getEntity(const Zel::String8& path) const;

 private:
  struct Mounted {
    Zel::String8 path;
    Zel::String8 type;
    MountInfo info;
  };
  Zel::Ptr<Zorbel::EntityManager> entityManager_;
  std::vector<Mounted> mounts_;
  bool initialized_ = false;
};

}  // namespace ZelBrenno

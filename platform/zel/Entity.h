#pragma once
// Entities: named model objects with a parent.
//
// An entity knows its name, its parent (a plain back pointer: the parent owns
// the entity) and the parent's attribute it belongs to. Zel::Dir is a named
// directory of entities whose entries may hold a null entity.

#include "zel/Model.h"
#include "zel/String8.h"

namespace Zel {

class Entity : public Notifier {
 public:
  explicit Entity(const Name& name) : name_(name) {}

  const Name& name() const { return name_; }
  Entity* parent() const { return parent_; }
  void parentIs(Entity* parent) { parent_ = parent; }
  AttrId parentAttrId() const { return parentAttrId_; }
  void parentAttrIdIs(AttrId id) { parentAttrId_ = id; }
  // The entity's path from the root, "a/b/c".
  String8 fullName() const;

  const char* fwkType() const override { return "Zel::Entity"; }

  class NotifieeConst : public NotifieeBase {
   public:
    PtrConst<Entity> notifier() const {
      return PtrConst<Entity>(static_cast<const Entity*>(notifierBase()));
    }
  };

 private:
  Name name_;
  Entity* parent_ = nullptr;
  AttrId parentAttrId_ = 0;
};

inline void zelAdopt(Entity* parent, Entity* child, AttrId attrId) {
  child->parentIs(parent);
  child->parentAttrIdIs(attrId);
}
inline void zelAdopt(const void*, Entity* child, AttrId attrId) {
  child->parentIs(nullptr);
  child->parentAttrIdIs(attrId);
}
inline void zelOrphan(Entity* child) { child->parentIs(nullptr); }

#define ZEL_DIR_ATTRS(X) X(PTRMAP, entityPtr, EntityPtr, Zel::Name, Zel::Entity)

// A directory of entities by name; an entry may hold a null entity.
class Dir : public Entity {
 public:
  ZEL_MODEL_CLASS(Dir, Entity, "Zel::Dir", ZEL_DIR_ATTRS)
  explicit Dir(const Name& name) : Entity(name) {}
};

}  // namespace Zel

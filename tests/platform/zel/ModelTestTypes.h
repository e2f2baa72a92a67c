/*
 * Builds three model classes from attribute lists, which ZEL_MODEL_CLASS expands inside each
 * class. Leaf has a key and a scalar, Root combines scalars, a handle and four kinds of map that
 * refer to leaves or plain values, and Derived adds one flag to what it inherits.
 */
#pragma once
// Small model classes that exercise every attribute kind.

#include "zel/Entity.h"

namespace ZelTest {

#define ZELTEST_LEAF_ATTRS(X) \
  X(KEY, id, Id, uint32_t)    \
  X(SCALAR, mark, Mark, uint32_t)

class Leaf : public Zel::Entity {
  ZEL_MODEL_CLASS(Leaf, Zel::Entity, "ZelTest::Leaf", ZELTEST_LEAF_ATTRS)
  Leaf(uint32_t id, uint32_t mark = 0) : Zel::Entity(Zel::Name(std::to_string(id))) {
    id_ = id;
    markIs(mark);
  }
  // Compares the arguments of a repeated creation with the existing leaf. A leaf with mark 3
  // accepts 3 silently and throws for 4, quoting both values.
  void zelCheckCtorArgs(uint32_t mark) const {
    if (mark != this->mark()) {
      Zel::throwNameInUseException(Zel::entityNameInUseText(name(), "mark", Zel::valueToStrep(mark),
                                                            Zel::valueToStrep(this->mark())));
    }
  }
};

#define ZELTEST_ROOT_ATTRS(X)                              \
  X(SCALAR, count, Count, int32_t)                         \
  X(SCALAR, label, Label, Zel::String8)                    \
  X(HANDLE, other, Other, ZelTest::Leaf)                   \
  X(VALUEMAP, value, Value, Zel::Name, int32_t)            \
  X(ORDVALUEMAP, ordered, Ordered, uint32_t, Zel::String8) \
  X(ENTITYMAP, leaf, Leaf, uint32_t, ZelTest::Leaf)        \
  X(PTRMAP, ref, Ref, Zel::Name, ZelTest::Leaf)

class Root : public Zel::Entity {
  ZEL_MODEL_CLASS(Root, Zel::Entity, "ZelTest::Root", ZELTEST_ROOT_ATTRS)
  explicit Root(const Zel::Name& name) : Zel::Entity(name) {}
  // An attribute kept outside the list: twice the count, read only.
  static void zelMoreAttrs(Root*, std::vector<Zel::AttrAccess>& attrs) {
    attrs.push_back({"doubled",
                     [](const Zel::Notifier* o) -> Zel::String8 {
                       // The getter receives the base type and casts without a check, so it must
                       // be given a Root. A count of 21 reads as "42".
                       return Zel::valueToStrep(2 * static_cast<const Root*>(o)->count());
                     },
                     nullptr});
  }
};

#define ZELTEST_DERIVED_ATTRS(X) X(SCALAR, extra, Extra, bool)

class Derived : public Root {
  ZEL_MODEL_CLASS(Derived, Root, "ZelTest::Derived", ZELTEST_DERIVED_ATTRS)
  explicit Derived(const Zel::Name& name) : Root(name) {}
};

}  // namespace ZelTest

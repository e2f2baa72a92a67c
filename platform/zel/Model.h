#pragma once
// The generated glue of model classes.
//
// Every model class lists its attributes once, as an X-macro, and expands
// ZEL_MODEL_CLASS inside its body:
//
//   #define ACL_CONFIG_ATTRS(X)
//     X(HANDLE, currCfg, CurrCfg, Acl::AclSubConfig)
//     X(SCALAR, counterUpdateRequestTime, CounterUpdateRequestTime, double)
//   (with line continuations)
//   class AclConfig : public Zel::Entity {
//     ZEL_MODEL_CLASS(AclConfig, Zel::Entity, "Acl::AclConfig", ACL_CONFIG_ATTRS)
//     ...
//   };
//
// Attribute kinds and what each generates (n = attribute, N = its name with
// the first letter raised):
//   KEY(n, N, T)          n(); set by the constructor (member n_).
//   SCALAR(n, N, T)       n(), nIs(v): stores and announces onN() on change.
//   HANDLE(n, N, T)       n() -> Ptr<T>, nIs(ptr): announces onN() on change.
//   VALUEMAP(n, N, K, V)  hash map; ORDVALUEMAP ordered by key; factory
//                         newN(key, value) puts the entry in without
//                         announcing (nIs announces).
//   ENTITYMAP(n, N, K, T) hash map of members created by nIs(key, args...);
//                         ORDENTITYMAP ordered.
//   PTRMAP(n, N, K, T)    hash map of handles given to nIs(key, ptr), which may
//                         be null; ORDPTRMAP ordered.
// Members an owner creates (the owner's generated creators; how a member is
// made and compared is Zel::MemberTraits<T>):
//   OWNED(n, N, T)        an entity made by nIs(name) (returned unchanged when
//                         asked again with its name, replaced otherwise) with
//                         the owner as parent; nDel(); factory newN(name).
//   OWNEDSM(n, N, T)      a state machine made by nIs(inputs...) through
//                         T::zelCreate(inputs...); returned unchanged when
//                         T::zelSameInputs(inputs...) holds, replaced
//                         otherwise; switched on after creation and off by
//                         nDel().
//   KEYED(n, N, K, T)     a keyed collection of members made by nIs(key)
//                         through T::zelCreate(key).
//   CUSTOM(n, N, T)       a scalar whose nIs the class writes, with the
//                         generated nStore(v) and nAnnounce().
//   KEYEDSM(n, N, K, T)   a keyed collection of state machines made by
//                         nIs(key, inputs...) through T::zelCreate(key,
//                         inputs...); a member asked for with other inputs
//                         raises name-in-use (T::zelCheckCtorArgs); switched
//                         on after creation and off after removal.
// Every map generates n(key), nMap() (the container, for iteration), nSize(),
// nIs, nDel(key) -> what was removed (silent when absent), nDel(iterator),
// nDelAll(), nNotify(key) (only the announcement), nNotifyAll() (the
// whole-collection announcement) and the notifications onN(key),
// onNzelImmediate() and onN().
//
// The class gets a NotifieeConst (deriving from its base's) with a virtual
// onX per notification, attribute ids, fwkType(), and the generic access by
// name of its scalar attributes (zelAttrStrep / zelAttrStrepIs), followed by
// those a static zelMoreAttrs(Class*, std::vector<AttrAccess>&) of the class
// appends (see zelMoreModelAttrs).
//
// State machines, the members OWNEDSM and KEYEDSM create, get their creators,
// input comparison, flags and attribute table from the same glue
// (zel/StateMachine.h); their watchers come from zel/Watcher.h.

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zel/Exception.h"
#include "zel/HashMap.h"
#include "zel/Notifier.h"
#include "zel/RbTreeMap.h"
#include "zel/TextForm.h"
#include "zel/ValueFields.h"

namespace Zel {

// How an owner's generated creators make, compare and switch a created
// member of type T. The default asks T itself (T::zelCreate,
// T::zelSameInputs, T::zelCheckCtorArgs); an owner specialises it for types
// it cannot change (platform classes).
template <class T>
struct MemberTraits {
  template <class... A>
  static Ptr<T> create(const A&... args) {
    return T::zelCreate(args...);
  }
  template <class... A>
  static bool sameInputs(const T& member, const A&... args) {
    return member.zelSameInputs(args...);
  }
  template <class... A>
  static void checkInputs(const T& member, const A&... args) {
    member.zelCheckCtorArgs(args...);
  }
  static void notificationActiveIs(T& member, bool on) {
    if constexpr (requires { member.hasNotificationActiveIs(on); }) {
      member.hasNotificationActiveIs(on);
    }
  }
};

// Sets the parent of a created member; entities override it (zel/Entity.h).
inline void zelAdopt(const void*, const void*, AttrId) {}
inline void zelOrphan(const void*) {}

// The text of a collection key: the bare text of names and identifiers, the
// text form of anything else.
template <class K>
String8 keyText(const K& k) {
  if constexpr (std::is_convertible_v<const K&, const std::string&>) {
    return String8(static_cast<const std::string&>(k));
  } else if constexpr (requires { k.stringValue(); }) {
    return String8(k.stringValue());
  } else {
    return valueToStrep(k);
  }
}

// One member of a collection or handle attribute, as the generic interface
// walks it: its key, and either the object it holds or its value's text.
struct AttrMember {
  String8 key;
  const Notifier* object = nullptr;    // for handles and entity members (may be null)
  const String8* valueText = nullptr;  // for value members
  // For value members whose value has fields (null otherwise).
  const ValueFields* fields = nullptr;
};
using AttrVisitor = std::function<void(const AttrMember&)>;

// The generic attribute interface of one class. Scalars have get (and set
// unless read-only); collections and handles have members.
struct AttrAccess {
  const char* name;
  String8 (*get)(const Notifier*);
  void (*set)(Notifier*, const String8&);  // null when read-only
  void (*members)(const Notifier*, const AttrVisitor&) = nullptr;
  // For scalars whose value has fields (null otherwise); see zel/ValueFields.h.
  ValueFields (*fields)(const Notifier*) = nullptr;
};

// What a model class appends to its generated attribute table: the
// attributes it keeps outside the X-macro list (constructor values held in
// members of its own), through a static zelMoreAttrs(C*, table). The class
// pointer (always null) keeps a derived class from appending its base's
// again: the base's are already in the table it starts from.
template <class C>
void zelMoreModelAttrs(std::vector<AttrAccess>& attrs, C* self) {
  if constexpr (requires { C::zelMoreAttrs(self, attrs); }) {
    if constexpr (std::is_same_v<decltype(&C::zelMoreAttrs),
                                 void (*)(C*, std::vector<AttrAccess>&)>) {
      C::zelMoreAttrs(self, attrs);
    }
  }
}

// A scalar attribute of class C read through its accessor Get in its text
// form; with Set (a mutator taking the value) also written, read-only
// without. For the attributes a class appends to its generated table.
template <class C, auto Get, auto Set = nullptr>
AttrAccess scalarAttr(const char* name) {
  using T = std::remove_cvref_t<decltype((std::declval<const C&>().*Get)())>;
  auto get = [](const Notifier* o) -> String8 {
    return valueToStrep((static_cast<const C*>(o)->*Get)());
  };
  if constexpr (std::is_same_v<decltype(Set), std::nullptr_t>) {
    return {name, get, nullptr};
  } else {
    return {name, get, [](Notifier* o, const String8& text) {
              (static_cast<C*>(o)->*Set)(strepToValue<T>(text));
            }};
  }
}

template <class P>
const Notifier* asNotifier(const P& p) {
  if constexpr (std::is_base_of_v<Notifier, typename P::element_type>) {
    return p.ptr();
  } else {
    return nullptr;
  }
}

}  // namespace Zel

// ---- dispatch --------------------------------------------------------------
#define ZEL_X_ID(kind, n, ...) n##AttrId,
#define ZEL_X_NOTIFIEE(kind, ...) ZEL_NOTIFIEE_##kind(__VA_ARGS__)
#define ZEL_X_MEMBER(kind, ...) ZEL_MEMBER_##kind(__VA_ARGS__)
#define ZEL_X_ACCESS(kind, ...) ZEL_ACCESS_##kind(__VA_ARGS__)

#define ZEL_MODEL_CLASS(Class, Base, TypeName, ATTRS)                                         \
 public:                                                                                      \
  using ZelSelf = Class;                                                                      \
  using ZelBase = Base;                                                                       \
  static constexpr const char* zelTypeName = TypeName;                                        \
  const char* fwkType() const override { return TypeName; }                                   \
  const std::vector<::Zel::AttrAccess>& zelAttrs() const override { return zelAttrAccess(); } \
  enum ZelAttrIds : ::Zel::AttrId {                                                           \
    zelAttrFirst = Base::zelAttrCount,                                                        \
    ATTRS(ZEL_X_ID) zelAttrCount                                                              \
  };                                                                                          \
  class NotifieeConst : public Base::NotifieeConst {                                          \
   public:                                                                                    \
    ::Zel::PtrConst<Class> notifier() const {                                                 \
      return ::Zel::PtrConst<Class>(static_cast<const Class*>(this->notifierBase()));         \
    }                                                                                         \
    virtual void notifierIs(const ::Zel::PtrConst<Class>& n) { this->notifierBaseIs(n); }     \
    ATTRS(ZEL_X_NOTIFIEE)                                                                     \
  };                                                                                          \
  static const std::vector<::Zel::AttrAccess>& zelAttrAccess() {                              \
    static const std::vector<::Zel::AttrAccess> table = [] {                                  \
      std::vector<::Zel::AttrAccess> t = Base::zelAttrAccess();                               \
      ATTRS(ZEL_X_ACCESS)                                                                     \
      ::Zel::zelMoreModelAttrs(t, static_cast<ZelSelf*>(nullptr));                            \
      return t;                                                                               \
    }();                                                                                      \
    return table;                                                                             \
  }                                                                                           \
  ATTRS(ZEL_X_MEMBER)                                                                         \
 public:

// ---- KEY -------------------------------------------------------------------
#define ZEL_NOTIFIEE_KEY(n, N, T)
#define ZEL_MEMBER_KEY(n, N, T)       \
 public:                              \
  const T& n() const { return n##_; } \
                                      \
 protected:                           \
  T n##_{};
#define ZEL_ACCESS_KEY(n, N, T)                                                   \
  t.push_back({#n,                                                                \
               [](const ::Zel::Notifier* o) -> ::Zel::String8 {                   \
                 return ::Zel::valueToStrep(static_cast<const ZelSelf*>(o)->n()); \
               },                                                                 \
               nullptr});

// ---- SCALAR ----------------------------------------------------------------
#define ZEL_NOTIFIEE_SCALAR(n, N, T) \
  virtual void on##N() {}
#define ZEL_MEMBER_SCALAR(n, N, T)                                             \
 public:                                                                       \
  const T& n() const { return n##_; }                                          \
  void n##Is(const T& v) {                                                     \
    if (n##_ == v) return;                                                     \
    n##_ = v;                                                                  \
    zelNotify<NotifieeConst>(n##AttrId, [](NotifieeConst* w) { w->on##N(); }); \
  }                                                                            \
                                                                               \
 private:                                                                      \
  T n##_{};
#define ZEL_ACCESS_SCALAR(n, N, T)                                                          \
  t.push_back(                                                                              \
      {#n,                                                                                  \
       [](const ::Zel::Notifier* o) -> ::Zel::String8 {                                     \
         return ::Zel::valueToStrep(static_cast<const ZelSelf*>(o)->n());                   \
       },                                                                                   \
       [](::Zel::Notifier* o, const ::Zel::String8& s) {                                    \
         static_cast<ZelSelf*>(o)->n##Is(::Zel::strepToValue<T>(s));                        \
       },                                                                                   \
       nullptr,                                                                             \
       ::Zel::hasValueFields<T>                                                             \
           ? +[](const ::Zel::Notifier*                                                     \
                     o) { return ::Zel::valueFields(static_cast<const ZelSelf*>(o)->n()); } \
           : nullptr});

// ---- CUSTOM: a scalar whose mutator the class writes itself ------------------
// Generates the accessor, the storage, the notification and two helpers for
// the class's own nIs: nStore(v) (false when unchanged) and nAnnounce().
#define ZEL_NOTIFIEE_CUSTOM(n, N, T) \
  virtual void on##N() {}
#define ZEL_ACCESS_CUSTOM(n, N, T) ZEL_ACCESS_KEY(n, N, T)
#define ZEL_MEMBER_CUSTOM(n, N, T)                                             \
 public:                                                                       \
  const T& n() const { return n##_; }                                          \
                                                                               \
 protected:                                                                    \
  bool n##Store(const T& v) {                                                  \
    if (n##_ == v) return false;                                               \
    n##_ = v;                                                                  \
    return true;                                                               \
  }                                                                            \
  void n##Announce() {                                                         \
    zelNotify<NotifieeConst>(n##AttrId, [](NotifieeConst* w) { w->on##N(); }); \
  }                                                                            \
                                                                               \
 private:                                                                      \
  T n##_{};

// ---- HANDLE ----------------------------------------------------------------
#define ZEL_NOTIFIEE_HANDLE(n, N, T) \
  virtual void on##N() {}
#define ZEL_MEMBER_HANDLE(n, N, T)                                             \
 public:                                                                       \
  const ::Zel::Ptr<T>& n() const { return n##_; }                              \
  void n##Is(const ::Zel::Ptr<T>& v) {                                         \
    if (n##_ == v) return;                                                     \
    n##_ = v;                                                                  \
    zelNotify<NotifieeConst>(n##AttrId, [](NotifieeConst* w) { w->on##N(); }); \
  }                                                                            \
                                                                               \
 private:                                                                      \
  ::Zel::Ptr<T> n##_;
#define ZEL_ACCESS_HANDLE(n, N, T)                                                           \
  t.push_back(                                                                               \
      {#n, nullptr, nullptr, [](const ::Zel::Notifier* o, const ::Zel::AttrVisitor& visit) { \
         visit({#n, ::Zel::asNotifier(static_cast<const ZelSelf*>(o)->n()), nullptr});       \
       }});

// ---- OWNED / OWNEDSM ----------------------------------------------------------
#define ZEL_NOTIFIEE_OWNED(n, N, T) \
  virtual void on##N() {}
#define ZEL_NOTIFIEE_OWNEDSM(n, N, T) \
  virtual void on##N() {}
#define ZEL_ACCESS_OWNED(n, N, T) ZEL_ACCESS_HANDLE(n, N, T)
#define ZEL_ACCESS_OWNEDSM(n, N, T) ZEL_ACCESS_HANDLE(n, N, T)
#define ZEL_MEMBER_OWNED(n, N, T)                                                      \
 public:                                                                               \
  const ::Zel::Ptr<T>& n() const { return n##_; }                                      \
  ::Zel::Ptr<T> new##N(const ::Zel::Name& name) { return ::Zel::Ptr<T>(new T(name)); } \
  ::Zel::Ptr<T> n##Is(const ::Zel::Name& name) {                                       \
    if (n##_ && n##_->name() == name) return n##_;                                     \
    if (n##_) ::Zel::zelOrphan(n##_.ptr());                                            \
    ::Zel::Ptr<T> m = new##N(name);                                                    \
    if (!m) ::Zel::throwRangeException("null ValidPtr");                               \
    ::Zel::zelAdopt(this, m.ptr(), n##AttrId);                                         \
    n##_ = m;                                                                          \
    zelNotify<NotifieeConst>(n##AttrId, [](NotifieeConst* w) { w->on##N(); });         \
    return m;                                                                          \
  }                                                                                    \
  ::Zel::Ptr<T> n##Del() {                                                             \
    if (!n##_) return ::Zel::Ptr<T>();                                                 \
    ::Zel::Ptr<T> old = std::move(n##_);                                               \
    n##_ = nullptr;                                                                    \
    ::Zel::zelOrphan(old.ptr());                                                       \
    zelNotify<NotifieeConst>(n##AttrId, [](NotifieeConst* w) { w->on##N(); });         \
    return old;                                                                        \
  }                                                                                    \
                                                                                       \
 private:                                                                              \
  ::Zel::Ptr<T> n##_;
#define ZEL_MEMBER_OWNEDSM(n, N, T)                                              \
 public:                                                                         \
  const ::Zel::Ptr<T>& n() const { return n##_; }                                \
  template <class... A>                                                          \
  ::Zel::Ptr<T> new##N(const A&... args) {                                       \
    return ::Zel::MemberTraits<T>::create(args...);                              \
  }                                                                              \
  template <class... A>                                                          \
  ::Zel::Ptr<T> n##Is(const A&... args) {                                        \
    if (n##_ && ::Zel::MemberTraits<T>::sameInputs(*n##_, args...)) return n##_; \
    ::Zel::Ptr<T> m = new##N(args...);                                           \
    if (!m) ::Zel::throwRangeException("null ValidPtr");                         \
    n##_ = m;                                                                    \
    zelNotify<NotifieeConst>(n##AttrId, [](NotifieeConst* w) { w->on##N(); });   \
    ::Zel::MemberTraits<T>::notificationActiveIs(*m, true);                      \
    return m;                                                                    \
  }                                                                              \
  ::Zel::Ptr<T> n##Del() {                                                       \
    if (!n##_) return ::Zel::Ptr<T>();                                           \
    ::Zel::Ptr<T> old = std::move(n##_);                                         \
    n##_ = nullptr;                                                              \
    zelNotify<NotifieeConst>(n##AttrId, [](NotifieeConst* w) { w->on##N(); });   \
    ::Zel::MemberTraits<T>::notificationActiveIs(*old, false);                   \
    return old;                                                                  \
  }                                                                              \
                                                                                 \
 private:                                                                        \
  ::Zel::Ptr<T> n##_;

// ---- maps: notifications and the parts shared by every map kind -------------
#define ZEL_NOTIFIEE_MAP(n, N, K)       \
  virtual void on##N(const K&) {}       \
  virtual void on##N##zelImmediate() {} \
  virtual void on##N() {}
#define ZEL_NOTIFIEE_VALUEMAP(n, N, K, V) ZEL_NOTIFIEE_MAP(n, N, K)
#define ZEL_NOTIFIEE_ORDVALUEMAP(n, N, K, V) ZEL_NOTIFIEE_MAP(n, N, K)
#define ZEL_NOTIFIEE_ENTITYMAP(n, N, K, T) ZEL_NOTIFIEE_MAP(n, N, K)
#define ZEL_NOTIFIEE_ORDENTITYMAP(n, N, K, T) ZEL_NOTIFIEE_MAP(n, N, K)
#define ZEL_NOTIFIEE_PTRMAP(n, N, K, T) ZEL_NOTIFIEE_MAP(n, N, K)
#define ZEL_NOTIFIEE_ORDPTRMAP(n, N, K, T) ZEL_NOTIFIEE_MAP(n, N, K)
#define ZEL_NOTIFIEE_KEYED(n, N, K, T) ZEL_NOTIFIEE_MAP(n, N, K)
#define ZEL_NOTIFIEE_KEYEDSM(n, N, K, T) ZEL_NOTIFIEE_MAP(n, N, K)
#define ZEL_ACCESS_KEYED(n, N, K, T) ZEL_ACCESS_PTRMAP(n, N, K, T)
#define ZEL_ACCESS_KEYEDSM(n, N, K, T) ZEL_ACCESS_PTRMAP(n, N, K, T)
#define ZEL_ACCESS_VALUEMAP(n, N, K, V)                                                           \
  t.push_back(                                                                                    \
      {#n, nullptr, nullptr, [](const ::Zel::Notifier* o, const ::Zel::AttrVisitor& visit) {      \
         for (const auto& kv : static_cast<const ZelSelf*>(o)->n##Map()) {                        \
           const ::Zel::String8 text = ::Zel::valueToStrep(kv.second);                            \
           const ::Zel::ValueFields fields = ::Zel::valueFields(kv.second);                       \
           visit({::Zel::keyText(kv.first), nullptr, &text, fields.empty() ? nullptr : &fields}); \
         }                                                                                        \
       }});
#define ZEL_ACCESS_ORDVALUEMAP(n, N, K, V) ZEL_ACCESS_VALUEMAP(n, N, K, V)
#define ZEL_ACCESS_PTRMAP(n, N, K, T)                                                        \
  t.push_back(                                                                               \
      {#n, nullptr, nullptr, [](const ::Zel::Notifier* o, const ::Zel::AttrVisitor& visit) { \
         for (const auto& kv : static_cast<const ZelSelf*>(o)->n##Map()) {                   \
           visit({::Zel::keyText(kv.first), ::Zel::asNotifier(kv.second), nullptr});         \
         }                                                                                   \
       }});
#define ZEL_ACCESS_ORDPTRMAP(n, N, K, T) ZEL_ACCESS_PTRMAP(n, N, K, T)
#define ZEL_ACCESS_ENTITYMAP(n, N, K, T) ZEL_ACCESS_PTRMAP(n, N, K, T)
#define ZEL_ACCESS_ORDENTITYMAP(n, N, K, T) ZEL_ACCESS_PTRMAP(n, N, K, T)

#define ZEL_MAP_COMMON(n, N, K, Container)                                                   \
 public:                                                                                     \
  const Container& n##Map() const { return n##_; }                                           \
  size_t n##Size() const { return n##_.size(); }                                             \
  void n##Notify(const K& k) { n##Announce(k); }                                             \
  void n##NotifyAll() {                                                                      \
    zelNotify<NotifieeConst>(n##AttrId, [](NotifieeConst* w) { w->on##N##zelImmediate(); }); \
    zelNotify<NotifieeConst>(n##AttrId, [](NotifieeConst* w) { w->on##N(); });               \
  }                                                                                          \
                                                                                             \
 private:                                                                                    \
  void n##Announce(const K& k) {                                                             \
    zelNotify<NotifieeConst>(n##AttrId, [&k](NotifieeConst* w) { w->on##N(k); });            \
  }                                                                                          \
  Container n##_;

// The iterator form of Del and DelAll, in terms of the kind's Del(key): the
// walk advances past each entry before removing it.
#define ZEL_MAP_DEL_FORMS(n, K, V, Container)         \
  V n##Del(typename Container::const_iterator it) {   \
    if (it == n##_.end()) return V();                 \
    K k = it->first;                                  \
    return n##Del(k);                                 \
  }                                                   \
  void n##DelAll() {                                  \
    for (auto it = n##_.begin(); it != n##_.end();) { \
      K k = it->first;                                \
      ++it;                                           \
      n##Del(k);                                      \
    }                                                 \
  }

// ---- VALUEMAP --------------------------------------------------------------
#define ZEL_VALUEMAP_IMPL(n, N, K, V, Tmpl) \
 public:                                    \
  using N##Map = ::Zel::Tmpl<K, V>;         \
  ZEL_VALUEMAP_BODY(n, N, K, V, N##Map)
#define ZEL_VALUEMAP_BODY(n, N, K, V, Container)             \
  ZEL_MAP_COMMON(n, N, K, Container)                         \
                                                             \
 public:                                                     \
  V n(const K& k) const {                                    \
    const V* v = n##_.lookup(k);                             \
    return v ? *v : V{};                                     \
  }                                                          \
  bool n##Has(const K& k) const { return n##_.contains(k); } \
  const V& new##N(const K& k, const V& v) {                  \
    zelChangeNoted();                                        \
    return *n##_.insert_or_assign(k, v).first;               \
  }                                                          \
  void n##Is(const K& k, const V& v) {                       \
    if (V* cur = n##_.lookup(k)) {                           \
      if (*cur == v) return;                                 \
      *cur = v;                                              \
    } else {                                                 \
      new##N(k, v);                                          \
    }                                                        \
    n##Announce(k);                                          \
  }                                                          \
  V n##Del(const K& k) {                                     \
    auto old = n##_.erase(k);                                \
    if (!old) return V{};                                    \
    n##Announce(k);                                          \
    return std::move(*old);                                  \
  }                                                          \
  ZEL_MAP_DEL_FORMS(n, K, V, Container)                      \
                                                             \
 private:
#define ZEL_MEMBER_VALUEMAP(n, N, K, V) ZEL_VALUEMAP_IMPL(n, N, K, V, HashMap)
#define ZEL_MEMBER_ORDVALUEMAP(n, N, K, V) ZEL_VALUEMAP_IMPL(n, N, K, V, RbTreeMap)

// ---- PTRMAP / ENTITYMAP ------------------------------------------------------
#define ZEL_PTRMAP_COMMON(n, N, K, T, Container, Owned)      \
  ZEL_MAP_COMMON(n, N, K, Container)                         \
                                                             \
 public:                                                     \
  ::Zel::Ptr<T> n(const K& k) const {                        \
    const ::Zel::Ptr<T>* v = n##_.lookup(k);                 \
    return v ? *v : ::Zel::Ptr<T>();                         \
  }                                                          \
  bool n##Has(const K& k) const { return n##_.contains(k); } \
  ::Zel::Ptr<T> n##Del(const K& k) {                         \
    auto old = n##_.erase(k);                                \
    if (!old) return ::Zel::Ptr<T>();                        \
    if constexpr (Owned) ::Zel::zelOrphan(old->ptr());       \
    n##Announce(k);                                          \
    return std::move(*old);                                  \
  }                                                          \
  ZEL_MAP_DEL_FORMS(n, K, ::Zel::Ptr<T>, Container)          \
                                                             \
 private:

#define ZEL_ENTITYMAP_IMPL(n, N, K, T, Tmpl)    \
 public:                                        \
  using N##Map = ::Zel::Tmpl<K, ::Zel::Ptr<T>>; \
  ZEL_ENTITYMAP_BODY(n, N, K, T, N##Map)
#define ZEL_ENTITYMAP_BODY(n, N, K, T, Container)                                          \
  ZEL_PTRMAP_COMMON(n, N, K, T, Container, true)                                           \
                                                                                           \
 public:                                                                                   \
  /* Returns the member, creating it from (key, args...) when absent; a member */          \
  /* created with other args raises name-in-use (T::zelCheckCtorArgs). */                  \
  template <class... A>                                                                    \
  ::Zel::Ptr<T> n##Is(const K& k, const A&... args) {                                      \
    if (::Zel::Ptr<T>* cur = n##_.lookup(k)) {                                             \
      if constexpr (sizeof...(A) > 0) ::Zel::MemberTraits<T>::checkInputs(**cur, args...); \
      return *cur;                                                                         \
    }                                                                                      \
    ::Zel::Ptr<T> m(new T(k, args...));                                                    \
    ::Zel::zelAdopt(this, m.ptr(), n##AttrId);                                             \
    n##_.insert_or_assign(k, m);                                                           \
    n##Announce(k);                                                                        \
    return m;                                                                              \
  }                                                                                        \
                                                                                           \
 private:
#define ZEL_MEMBER_ENTITYMAP(n, N, K, T) ZEL_ENTITYMAP_IMPL(n, N, K, T, HashMap)
#define ZEL_MEMBER_ORDENTITYMAP(n, N, K, T) ZEL_ENTITYMAP_IMPL(n, N, K, T, RbTreeMap)

#define ZEL_PTRMAP_IMPL(n, N, K, T, Tmpl)       \
 public:                                        \
  using N##Map = ::Zel::Tmpl<K, ::Zel::Ptr<T>>; \
  ZEL_PTRMAP_BODY(n, N, K, T, N##Map)
#define ZEL_PTRMAP_BODY(n, N, K, T, Container)                              \
  ZEL_PTRMAP_COMMON(n, N, K, T, Container, false)                           \
                                                                            \
 public:                                                                    \
  /* Stores the handle (a null one included); announces when it changed. */ \
  void n##Is(const K& k, const ::Zel::Ptr<T>& v) {                          \
    if (::Zel::Ptr<T>* cur = n##_.lookup(k)) {                              \
      if (*cur == v) return;                                                \
      *cur = v;                                                             \
    } else {                                                                \
      n##_.insert_or_assign(k, v);                                          \
    }                                                                       \
    n##Announce(k);                                                         \
  }                                                                         \
                                                                            \
 private:
#define ZEL_MEMBER_PTRMAP(n, N, K, T) ZEL_PTRMAP_IMPL(n, N, K, T, HashMap)
#define ZEL_MEMBER_ORDPTRMAP(n, N, K, T) ZEL_PTRMAP_IMPL(n, N, K, T, RbTreeMap)

// ---- KEYED / KEYEDSM -----------------------------------------------------------
#define ZEL_KEYED_IMPL(n, N, K, T, SwitchNotifications)                                            \
 public:                                                                                           \
  using N##Map = ::Zel::HashMap<K, ::Zel::Ptr<T>>;                                                 \
  ZEL_MAP_COMMON(n, N, K, N##Map)                                                                  \
                                                                                                   \
 public:                                                                                           \
  ::Zel::Ptr<T> n(const K& k) const {                                                              \
    const ::Zel::Ptr<T>* v = n##_.lookup(k);                                                       \
    return v ? *v : ::Zel::Ptr<T>();                                                               \
  }                                                                                                \
  template <class... A>                                                                            \
  ::Zel::Ptr<T> new##N(const K& k, const A&... args) {                                             \
    return ::Zel::MemberTraits<T>::create(k, args...);                                             \
  }                                                                                                \
  template <class... A>                                                                            \
  ::Zel::Ptr<T> n##Is(const K& k, const A&... args) {                                              \
    if (::Zel::Ptr<T>* cur = n##_.lookup(k)) {                                                     \
      if constexpr (sizeof...(A) > 0) ::Zel::MemberTraits<T>::checkInputs(**cur, args...);         \
      return *cur;                                                                                 \
    }                                                                                              \
    ::Zel::Ptr<T> m = new##N(k, args...);                                                          \
    if (!m) ::Zel::throwRangeException("null ValidPtr");                                           \
    n##_.insert_or_assign(k, m);                                                                   \
    n##Announce(k);                                                                                \
    if constexpr (SwitchNotifications) ::Zel::MemberTraits<T>::notificationActiveIs(*m, true);     \
    return m;                                                                                      \
  }                                                                                                \
  ::Zel::Ptr<T> n##Del(const K& k) {                                                               \
    auto old = n##_.erase(k);                                                                      \
    if (!old) return ::Zel::Ptr<T>();                                                              \
    n##Announce(k);                                                                                \
    if constexpr (SwitchNotifications) ::Zel::MemberTraits<T>::notificationActiveIs(**old, false); \
    return std::move(*old);                                                                        \
  }                                                                                                \
  ZEL_MAP_DEL_FORMS(n, K, ::Zel::Ptr<T>, N##Map)                                                   \
                                                                                                   \
 private:
#define ZEL_MEMBER_KEYED(n, N, K, T) ZEL_KEYED_IMPL(n, N, K, T, false)
#define ZEL_MEMBER_KEYEDSM(n, N, K, T) ZEL_KEYED_IMPL(n, N, K, T, true)

#pragma once
// The generated glue of state machines.
//
// A state machine derives from Zel::StateMachine, lists its inputs once as an
// X-macro, expands ZEL_STATE_MACHINE in its body and ZEL_STATE_MACHINE_DEFS
// in its source file (where the input types are complete):
//
//   #define VANTOR_SSOSM_INPUTS(X)
//     X(WATCHED, redundancyStatus, RedundancyStatus, Redundancy::RedundancyStatus)
//     X(RAW, agent, Agent, Vantor::Agent)
//   (with line continuations)
//   class SsoSm : public Zel::StateMachine {
//     ZEL_STATE_MACHINE(SsoSm, "Vantor::SsoSm", VANTOR_SSOSM_INPUTS)
//     ...
//    private:
//     class ZelRedundancyStatus
//         : public Zel::Watcher<Redundancy::RedundancyStatus, SsoSm> { ... };
//   };
//   // SsoSm.cpp, inside the namespace:
//   ZEL_STATE_MACHINE_DEFS(SsoSm, VANTOR_SSOSM_INPUTS);
//
// A machine its owner keeps under a key (a KEYEDSM member) expands
// ZEL_KEYED_STATE_MACHINE in its body instead and lists exactly one KEY
// input; its source file expands the same ZEL_STATE_MACHINE_DEFS.
//
// Input kinds (n = input, N = its name with the first letter raised):
//   VALUE(n, N, T)    a value: n() -> const T&; compared with ==, named in
//                     name-in-use by its text form.
//   HANDLE(n, N, T)   a handle held: n() -> const Ptr<T>&; compared by
//                     identity (two empty handles are equal).
//   RAW(n, N, T)      a plain pointer, not owned: n() -> T*; by identity.
//   WATCHED(n, N, T)  an object followed through the machine's watcher class
//                     Zel##N, which the class defines in its private part (in
//                     practice a Zel::Watcher<T, Class>, zel/Watcher.h) and
//                     holds in the private member n_ (a Zel::WatcherSlot):
//                     n() -> Ptr<T>, what the watcher watches; by identity.
//                     A null input makes no watcher.
//   KEY(n, N, T)      keyed machines only: the key the owner keeps the
//                     machine under; n() -> const T&; not compared.
//
// What each machine gets:
//   Class##Is(inputs...), the creator, every input (the key included) in
//     list order: makes the machine from them (the watchers of WATCHED
//     inputs made with it), runs the class's handleInitialized() when it has
//     one, then switches notifications on.
//   zelCreate(inputs...) (keyed: zelCreate(key, other inputs...)), the
//     same creator in the form the owner's OWNEDSM / KEYEDSM member calls.
//   zelSameInputs(inputs...): every input is the very object held (values:
//     equal); the key is not an input.
//   zelCheckCtorArgs(inputs...): raises name-in-use at the first input, in
//     list order, that zelSameInputs would find different, with the text
//     of Zel::nameInUseText.
//   zelTypeName, fwkType(), and the generic attribute table zelAttrAccess()
//     (zelAttrs()): VALUE and KEY inputs read by name in their text forms;
//     HANDLE and WATCHED inputs, and RAW inputs that are notifiers, walked as
//     members; other RAW inputs read as the text of their address; then
//     whatever a static zelMoreAttrs(std::vector<AttrAccess>&) of the class
//     appends (its own settings, writable by name). So a machine registers
//     with Zel::registerType<T>() as an entity does.
//   Through Zel::StateMachine: hasNotificationActive[Is] and zombie() /
//     zelDoZombieReactors(mark), which switch the WATCHED inputs' watchers
//     and then the class's own (onNotificationActiveIs / onZombieIs).

#include <type_traits>
#include <vector>

#include "zel/Exception.h"
#include "zel/Model.h"
#include "zel/Notifier.h"
#include "zel/TextForm.h"
#include "zel/Watcher.h"

namespace Zel {

// The root of state machines. A machine is a Notifier so that the type
// registry reads its inputs by name through the same attribute interface as
// entities'; nothing watches a machine itself.
class StateMachine : public Notifier {
 public:
  const char* fwkType() const override { return "Zel::StateMachine"; }

  // Off until the creator switches it on; off again when the owner drops it.
  bool hasNotificationActive() const { return notificationActive_; }
  void hasNotificationActiveIs(bool on) {
    notificationActive_ = on;
    zelInputsActiveIs(on);
    onNotificationActiveIs(on);
  }

  // The deletion mark; setting it again to what it is changes nothing.
  bool zombie() const { return zombie_; }
  void zelDoZombieReactors(bool mark) {
    if (mark == zombie_) return;
    zelInputsZombieIs(mark);
    onZombieIs(mark);
    zombie_ = mark;
  }

 protected:
  StateMachine() = default;
  // Generated: the watchers of the WATCHED inputs.
  virtual void zelInputsActiveIs(bool) {}
  virtual void zelInputsZombieIs(bool) {}
  // The machine's further watchers (those it makes as it goes).
  virtual void onNotificationActiveIs(bool) {}
  virtual void onZombieIs(bool) {}

 private:
  bool notificationActive_ = false;
  bool zombie_ = false;
};

template <class T>
const void* inputIdentity(const Ptr<T>& p) {
  return p.ptr();
}
template <class T>
const void* inputIdentity(T* p) {
  return p;
}
// Name-in-use when the given object is not the one held.
void checkSameInput(const char* name, const void* given, const void* held);
template <class T>
void checkSameValue(const char* name, const T& given, const T& held) {
  if (given == held) return;
  throwNameInUseException(nameInUseText(name, valueToStrep(given), valueToStrep(held)));
}
// A raw input as a member of the generic walk: itself when it is a notifier.
template <class T>
const Notifier* rawAsNotifier(T* p) {
  if constexpr (std::is_base_of_v<Notifier, T>) {
    return p;
  } else {
    return nullptr;
  }
}

// A collection attribute of the machine C over a map of the watchers it
// keeps (its member Map: a map of counted watchers, or a holder of one that
// gives it by map()): each member is what its watcher watches, under the
// watcher's key. For zelMoreAttrs.
template <class C, auto Map>
AttrAccess watcherMapAttr(const char* name) {
  return {name, nullptr, nullptr, [](const Notifier* o, const AttrVisitor& visit) {
            const auto& held = static_cast<const C*>(o)->*Map;
            const auto& map = [&held]() -> const auto& {
              if constexpr (requires { held.map(); }) {
                return held.map();
              } else {
                return held;
              }
            }
            ();
            for (const auto& [key, w] : map) visit({keyText(key), w->notifier().ptr(), nullptr});
          }};
}

}  // namespace Zel

// ---- dispatch --------------------------------------------------------------
#define ZEL_SM_X_MEMBER(kind, ...) ZEL_SM_MEMBER_##kind(__VA_ARGS__)
#define ZEL_SM_X_PARAM(kind, ...) ZEL_SM_PARAM_##kind(__VA_ARGS__)
#define ZEL_SM_X_KEYPARAM(kind, ...) ZEL_SM_KEYPARAM_##kind(__VA_ARGS__)
#define ZEL_SM_X_ALLPARAM(kind, ...) ZEL_SM_ALLPARAM_##kind(__VA_ARGS__)
#define ZEL_SM_X_ARG(kind, n, ...) , n
#define ZEL_SM_X_STORE(kind, ...) ZEL_SM_STORE_##kind(__VA_ARGS__)
#define ZEL_SM_X_SAME(kind, ...) ZEL_SM_SAME_##kind(__VA_ARGS__)
#define ZEL_SM_X_CHECK(kind, ...) ZEL_SM_CHECK_##kind(__VA_ARGS__)
#define ZEL_SM_X_ACCESS(kind, ...) ZEL_SM_ACCESS_##kind(__VA_ARGS__)
#define ZEL_SM_X_ACTIVE(kind, ...) ZEL_SM_ACTIVE_##kind(__VA_ARGS__)
#define ZEL_SM_X_ZOMBIE(kind, ...) ZEL_SM_ZOMBIE_##kind(__VA_ARGS__)
#define ZEL_SM_X_KEYCOUNT(kind, ...) +ZEL_SM_KEYCOUNT_##kind

// A list generated with a comma before every element, without its first.
#define ZEL_SM_LIST(...) ZEL_SM_LIST_(__VA_ARGS__)
#define ZEL_SM_LIST_(empty, ...) __VA_ARGS__

// ---- in the class body -------------------------------------------------------
#define ZEL_SM_CLASS_COMMON(Class, TypeName, INPUTS)                                          \
 public:                                                                                      \
  using ZelSelf = Class;                                                                      \
  static constexpr const char* zelTypeName = TypeName;                                        \
  const char* fwkType() const override { return TypeName; }                                   \
  static const std::vector<::Zel::AttrAccess>& zelAttrAccess();                               \
  const std::vector<::Zel::AttrAccess>& zelAttrs() const override { return zelAttrAccess(); } \
  /* The creator, its inputs in list order. */                                                \
  static ::Zel::Ptr<Class> Class##Is(ZEL_SM_LIST(INPUTS(ZEL_SM_X_ALLPARAM)));                 \
  bool zelSameInputs(ZEL_SM_LIST(INPUTS(ZEL_SM_X_PARAM))) const;                              \
  void zelCheckCtorArgs(ZEL_SM_LIST(INPUTS(ZEL_SM_X_PARAM))) const;                           \
                                                                                              \
 protected:                                                                                   \
  void zelInputsActiveIs(bool on) override;                                                   \
  void zelInputsZombieIs(bool mark) override;                                                 \
  INPUTS(ZEL_SM_X_MEMBER)                                                                     \
 public:

#define ZEL_STATE_MACHINE(Class, TypeName, INPUTS)                                               \
  static_assert((0 INPUTS(ZEL_SM_X_KEYCOUNT)) == 0, "a machine without key lists no KEY input"); \
                                                                                                 \
 public:                                                                                         \
  static ::Zel::Ptr<Class> zelCreate(ZEL_SM_LIST(INPUTS(ZEL_SM_X_PARAM))) {                      \
    return Class##Is(ZEL_SM_LIST(INPUTS(ZEL_SM_X_ARG)));                                         \
  }                                                                                              \
  ZEL_SM_CLASS_COMMON(Class, TypeName, INPUTS)

#define ZEL_KEYED_STATE_MACHINE(Class, TypeName, INPUTS)                                    \
  static_assert((0 INPUTS(ZEL_SM_X_KEYCOUNT)) == 1, "a keyed machine lists one KEY input"); \
                                                                                            \
 public:                                                                                    \
  /* The owner's keyed creator: the key first. */                                           \
  static ::Zel::Ptr<Class> zelCreate(                                                       \
      ZEL_SM_LIST(INPUTS(ZEL_SM_X_KEYPARAM) INPUTS(ZEL_SM_X_PARAM))) {                      \
    return Class##Is(ZEL_SM_LIST(INPUTS(ZEL_SM_X_ARG)));                                    \
  }                                                                                         \
  ZEL_SM_CLASS_COMMON(Class, TypeName, INPUTS)

// ---- in the source file ------------------------------------------------------
#define ZEL_STATE_MACHINE_DEFS(Class, INPUTS)                                           \
  const std::vector<::Zel::AttrAccess>& Class::zelAttrAccess() {                        \
    static const std::vector<::Zel::AttrAccess> table = [] {                            \
      std::vector<::Zel::AttrAccess> t = ::Zel::StateMachine::zelAttrAccess();          \
      INPUTS(ZEL_SM_X_ACCESS)                                                           \
      [](auto& attrs, auto* self) {                                                     \
        using C = std::remove_pointer_t<decltype(self)>;                                \
        if constexpr (requires { C::zelMoreAttrs(attrs); }) C::zelMoreAttrs(attrs);     \
      }(t, static_cast<Class*>(nullptr));                                               \
      return t;                                                                         \
    }();                                                                                \
    return table;                                                                       \
  }                                                                                     \
  /* The inputs stored, the class's start, then notifications on. */                    \
  ::Zel::Ptr<Class> Class::Class##Is(ZEL_SM_LIST(INPUTS(ZEL_SM_X_ALLPARAM))) {          \
    ::Zel::Ptr<Class> sm(new Class());                                                  \
    INPUTS(ZEL_SM_X_STORE)                                                              \
    [](auto& s) {                                                                       \
      if constexpr (requires { s.handleInitialized(); }) s.handleInitialized();         \
    }(*sm);                                                                             \
    sm->hasNotificationActiveIs(true);                                                  \
    return sm;                                                                          \
  }                                                                                     \
  bool Class::zelSameInputs(ZEL_SM_LIST(INPUTS(ZEL_SM_X_PARAM))) const {                \
    return true INPUTS(ZEL_SM_X_SAME);                                                  \
  }                                                                                     \
  void Class::zelCheckCtorArgs(ZEL_SM_LIST(INPUTS(ZEL_SM_X_PARAM))) const {             \
    INPUTS(ZEL_SM_X_CHECK)                                                              \
  }                                                                                     \
  void Class::zelInputsActiveIs([[maybe_unused]] bool on) { INPUTS(ZEL_SM_X_ACTIVE) }   \
  void Class::zelInputsZombieIs([[maybe_unused]] bool mark) { INPUTS(ZEL_SM_X_ZOMBIE) } \
  static_assert(true)

// ---- per kind ----------------------------------------------------------------
#define ZEL_SM_KEYCOUNT_KEY 1
#define ZEL_SM_KEYCOUNT_VALUE 0
#define ZEL_SM_KEYCOUNT_HANDLE 0
#define ZEL_SM_KEYCOUNT_RAW 0
#define ZEL_SM_KEYCOUNT_WATCHED 0

// clang-format off
#define ZEL_SM_PARAM_KEY(n, N, T)
#define ZEL_SM_PARAM_VALUE(n, N, T) , const T& n
#define ZEL_SM_PARAM_HANDLE(n, N, T) , const ::Zel::Ptr<T>& n
#define ZEL_SM_PARAM_RAW(n, N, T) , T* n
#define ZEL_SM_PARAM_WATCHED(n, N, T) , const ::Zel::Ptr<T>& n

#define ZEL_SM_KEYPARAM_KEY(n, N, T) , const T& n
#define ZEL_SM_KEYPARAM_VALUE(n, N, T)
#define ZEL_SM_KEYPARAM_HANDLE(n, N, T)
#define ZEL_SM_KEYPARAM_RAW(n, N, T)
#define ZEL_SM_KEYPARAM_WATCHED(n, N, T)

#define ZEL_SM_ALLPARAM_KEY(n, N, T) , const T& n
#define ZEL_SM_ALLPARAM_VALUE(n, N, T) ZEL_SM_PARAM_VALUE(n, N, T)
#define ZEL_SM_ALLPARAM_HANDLE(n, N, T) ZEL_SM_PARAM_HANDLE(n, N, T)
#define ZEL_SM_ALLPARAM_RAW(n, N, T) ZEL_SM_PARAM_RAW(n, N, T)
#define ZEL_SM_ALLPARAM_WATCHED(n, N, T) ZEL_SM_PARAM_WATCHED(n, N, T)
// clang-format on

#define ZEL_SM_MEMBER_VALUE(n, N, T)  \
 public:                              \
  const T& n() const { return n##_; } \
                                      \
 private:                             \
  T n##_{};
#define ZEL_SM_MEMBER_KEY(n, N, T) ZEL_SM_MEMBER_VALUE(n, N, T)
#define ZEL_SM_MEMBER_HANDLE(n, N, T)             \
 public:                                          \
  const ::Zel::Ptr<T>& n() const { return n##_; } \
                                                  \
 private:                                         \
  ::Zel::Ptr<T> n##_;
#define ZEL_SM_MEMBER_RAW(n, N, T) \
 public:                           \
  T* n() const { return n##_; }    \
                                   \
 private:                          \
  T* n##_ = nullptr;
#define ZEL_SM_MEMBER_WATCHED(n, N, T)                                                            \
 public:                                                                                          \
  ::Zel::Ptr<T> n() const { return n##_ ? ::Zel::constCast(n##_->notifier()) : ::Zel::Ptr<T>(); } \
                                                                                                  \
 private:                                                                                         \
  class Zel##N;                                                                                   \
  ::Zel::WatcherSlot<Zel##N> n##_;

#define ZEL_SM_STORE_KEY(n, N, T) sm->n##_ = n;
#define ZEL_SM_STORE_VALUE(n, N, T) sm->n##_ = n;
#define ZEL_SM_STORE_HANDLE(n, N, T) sm->n##_ = n;
#define ZEL_SM_STORE_RAW(n, N, T) sm->n##_ = n;
#define ZEL_SM_STORE_WATCHED(n, N, T) \
  if (n) sm->n##_ = ::Zel::make<Zel##N>(n, sm.ptr());

// clang-format off
#define ZEL_SM_SAME_KEY(n, N, T)
#define ZEL_SM_SAME_VALUE(n, N, T) && n == n##_
#define ZEL_SM_SAME_HANDLE(n, N, T) && ::Zel::inputIdentity(n) == ::Zel::inputIdentity(this->n())
// clang-format on
#define ZEL_SM_SAME_RAW(n, N, T) ZEL_SM_SAME_HANDLE(n, N, T)
#define ZEL_SM_SAME_WATCHED(n, N, T) ZEL_SM_SAME_HANDLE(n, N, T)

#define ZEL_SM_CHECK_KEY(n, N, T)
#define ZEL_SM_CHECK_VALUE(n, N, T) ::Zel::checkSameValue<T>(#n, n, n##_);
#define ZEL_SM_CHECK_HANDLE(n, N, T) \
  ::Zel::checkSameInput(#n, ::Zel::inputIdentity(n), ::Zel::inputIdentity(this->n()));
#define ZEL_SM_CHECK_RAW(n, N, T) ZEL_SM_CHECK_HANDLE(n, N, T)
#define ZEL_SM_CHECK_WATCHED(n, N, T) ZEL_SM_CHECK_HANDLE(n, N, T)

#define ZEL_SM_ACTIVE_KEY(n, N, T)
#define ZEL_SM_ACTIVE_VALUE(n, N, T)
#define ZEL_SM_ACTIVE_HANDLE(n, N, T)
#define ZEL_SM_ACTIVE_RAW(n, N, T)
#define ZEL_SM_ACTIVE_WATCHED(n, N, T) \
  if (n##_) n##_->hasNotificationActiveIs(on);

#define ZEL_SM_ZOMBIE_KEY(n, N, T)
#define ZEL_SM_ZOMBIE_VALUE(n, N, T)
#define ZEL_SM_ZOMBIE_HANDLE(n, N, T)
#define ZEL_SM_ZOMBIE_RAW(n, N, T)
#define ZEL_SM_ZOMBIE_WATCHED(n, N, T) \
  if (n##_) n##_->zelDoZombieReactors(mark);

#define ZEL_SM_ACCESS_VALUE(n, N, T)                                              \
  t.push_back({#n,                                                                \
               [](const ::Zel::Notifier* o) -> ::Zel::String8 {                   \
                 return ::Zel::valueToStrep(static_cast<const ZelSelf*>(o)->n()); \
               },                                                                 \
               nullptr});
#define ZEL_SM_ACCESS_KEY(n, N, T) ZEL_SM_ACCESS_VALUE(n, N, T)
#define ZEL_SM_ACCESS_HANDLE(n, N, T) ZEL_ACCESS_HANDLE(n, N, T)
#define ZEL_SM_ACCESS_WATCHED(n, N, T) ZEL_ACCESS_HANDLE(n, N, T)
#define ZEL_SM_ACCESS_RAW(n, N, T)                                                             \
  if (std::is_base_of_v<::Zel::Notifier, T>) {                                                 \
    t.push_back(                                                                               \
        {#n, nullptr, nullptr, [](const ::Zel::Notifier* o, const ::Zel::AttrVisitor& visit) { \
           visit({#n, ::Zel::rawAsNotifier(static_cast<const ZelSelf*>(o)->n()), nullptr});    \
         }});                                                                                  \
  } else {                                                                                     \
    t.push_back({#n,                                                                           \
                 [](const ::Zel::Notifier* o) -> ::Zel::String8 {                              \
                   return ::Zel::valueToStrepOfRawPtr(static_cast<const ZelSelf*>(o)->n());    \
                 },                                                                            \
                 nullptr});                                                                    \
  }

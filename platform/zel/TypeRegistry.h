#pragma once
// The process-wide registry of types by full name ("Vantor::Agent").
//
// Libraries register their types while they load, at namespace scope in a
// source file:
//   ZEL_REGISTER_TYPE(Vantor::Agent);                  // name and attributes
//   ZEL_REGISTER_FACTORY(Vantor::Agent, agentFactory); // creation by name
//   ZEL_REGISTER_FUNCTION(Vantor::Agent, "pollCounters", [](Vantor::Agent& a, ...) {...});
//   ZEL_REGISTER_TYPE_NAME("Vantor::DataSourceType");  // a type without attributes
//   ZEL_REGISTER_WATCHER_TYPE(Vantor::DpAclLoggingPamSm::ZelIntfPam); // a watcher's
// Each registration is undone when its library unloads.
//
// What the registry promises:
//  - typeNames() lists the registered names in registration order;
//  - create<R, Args...>(name, args...) calls the type's factory whose
//    signature is exactly R(Args...) (the signature it was registered with);
//    an unknown type, a type without factory or a factory of another
//    signature raises RangeException. invoke<R, Args...>(type, fn, args...)
//    does the same for the type's functions by name;
//  - attrStrep / attrStrepIs read and write a scalar attribute of an object by
//    name, in the text forms of zel/TextForm.h, through the attribute table of
//    the object's registered type (its fwkType()); attrMembers walks a handle
//    or collection attribute. An unregistered type, an unknown attribute, one
//    of the other kind or a read-only one raises RangeException; a text that
//    does not parse raises DeserializeException.
//  - a watcher class (a NotifieeBase, which is no Notifier) registered with
//    watcherTypeIs / ZEL_REGISTER_WATCHER_TYPE carries attributes too: the
//    same attrStrep / attrStrepIs / attrMembers, given the watcher, find its
//    table by the watcher's own class.
// Lookups by type, attribute and function name are hash lookups.

#include <any>
#include <functional>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "zel/Exception.h"
#include "zel/HashMap.h"
#include "zel/Model.h"
#include "zel/String8.h"

namespace Zel {

// The generic attribute interface of a watcher class: scalars have get (and
// set unless read-only); handles and collections have members.
struct WatcherAttrAccess {
  const char* name;
  String8 (*get)(const NotifieeBase*);
  void (*set)(NotifieeBase*, const String8&);  // null when read-only
  void (*members)(const NotifieeBase*, const AttrVisitor&) = nullptr;
};

class TypeRegistry {
 public:
  TypeRegistry() = default;
  TypeRegistry(const TypeRegistry&) = delete;
  TypeRegistry& operator=(const TypeRegistry&) = delete;

  // Registers the type; again with the same table changes nothing, with
  // another table raises name-in-use. attrs null: no generic attributes.
  void typeIs(const Name& name, const std::vector<AttrAccess>* attrs = nullptr);
  template <class C>
  void typeIs() {
    typeIs(Name(C::zelTypeName), &C::zelAttrAccess());
  }
  // Registers the watcher class W under the name with its attributes; the
  // same rules as typeIs.
  template <class W>
  void watcherTypeIs(const Name& name, const std::vector<WatcherAttrAccess>* attrs) {
    watcherTypeIs(name, std::type_index(typeid(W)), attrs);
  }
  template <class W>
  void watcherTypeIs() {
    watcherTypeIs<W>(Name(W::zelTypeName), &W::zelAttrAccess());
  }
  // Removes the type with its factories and functions (silent when absent).
  void typeDel(const Name& name);
  bool hasType(const Name& name) const;
  const std::vector<Name>& typeNames() const { return order_; }
  // The names of the type's attributes, in declaration order.
  std::vector<Name> attrNames(const Name& type) const;

  template <class R, class... Args>
  void factoryIs(const Name& type, std::function<R(Args...)> fn) {
    callableIs(type, Name(), typeid(R(Args...)), std::any(std::move(fn)));
  }
  template <class R, class... Args>
  void factoryIs(const Name& type, R (*fn)(Args...)) {
    factoryIs(type, std::function<R(Args...)>(fn));
  }
  // Removes every factory of the type (silent when absent).
  void factoryDelAll(const Name& type);
  template <class R, class... Args>
  bool hasFactory(const Name& type) const {
    return findCallable(type, Name(), typeid(R(Args...))) != nullptr;
  }
  template <class R, class... Args>
  R create(const Name& type, std::type_identity_t<Args>... args) const {
    const auto& fn = std::any_cast<const std::function<R(Args...)>&>(
        needCallable(type, Name(), typeid(R(Args...))));
    return fn(std::forward<std::type_identity_t<Args>>(args)...);
  }

  // Registers (or replaces) the type's function of that name.
  template <class Sig>
  void functionIs(const Name& type, const Name& fnName, std::function<Sig> fn) {
    ZEL_ASSERT(!fnName.empty());
    callableIs(type, fnName, typeid(Sig), std::any(std::move(fn)));
  }
  void functionDel(const Name& type, const Name& fnName);
  std::vector<Name> functionNames(const Name& type) const;
  template <class R, class... Args>
  R invoke(const Name& type, const Name& fnName, std::type_identity_t<Args>... args) const {
    const auto& fn = std::any_cast<const std::function<R(Args...)>&>(
        needCallable(type, fnName, typeid(R(Args...))));
    return fn(std::forward<std::type_identity_t<Args>>(args)...);
  }

  String8 attrStrep(const Notifier& obj, const Name& attr) const;
  void attrStrepIs(Notifier& obj, const Name& attr, const String8& text) const;
  void attrMembers(const Notifier& obj, const Name& attr, const AttrVisitor& visit) const;
  // The same for a watcher of a registered watcher class.
  String8 attrStrep(const NotifieeBase& watcher, const Name& attr) const;
  void attrStrepIs(NotifieeBase& watcher, const Name& attr, const String8& text) const;
  void attrMembers(const NotifieeBase& watcher, const Name& attr, const AttrVisitor& visit) const;

 private:
  // A factory (empty name) or a function, with its exact signature.
  struct Callable {
    std::type_index signature;
    std::any fn;
  };
  struct Entry {
    bool registered = false;
    const std::vector<AttrAccess>* attrs = nullptr;
    // A watcher class's table (attrs is then null), and the class.
    const std::vector<WatcherAttrAccess>* watcherAttrs = nullptr;
    std::optional<std::type_index> watcherClass;
    HashMap<Name, size_t> attrIndex;
    HashMap<std::type_index, std::any> factories;
    HashMap<Name, Callable> functions;
  };

  void watcherTypeIs(const Name& name, std::type_index watcherClass,
                     const std::vector<WatcherAttrAccess>* attrs);
  const WatcherAttrAccess& needAttr(const NotifieeBase& watcher, const Name& attr) const;
  void callableIs(const Name& type, const Name& fnName, std::type_index sig, std::any fn);
  const std::any* findCallable(const Name& type, const Name& fnName, std::type_index sig) const;
  const std::any& needCallable(const Name& type, const Name& fnName, std::type_index sig) const;
  const Entry& needType(const Name& type) const;
  const AttrAccess& needAttr(const Notifier& obj, const Name& attr) const;

  HashMap<Name, Entry> entries_;
  std::vector<Name> order_;
  HashMap<std::type_index, Name> watcherTypes_;
};

TypeRegistry& typeRegistry();

// Undoes one load-time registration when its library unloads.
class LoadRegistration {
 public:
  explicit LoadRegistration(std::function<void()> undo) : undo_(std::move(undo)) {}
  ~LoadRegistration() {
    if (undo_) undo_();
  }
  LoadRegistration(const LoadRegistration&) = delete;
  LoadRegistration& operator=(const LoadRegistration&) = delete;
  // Moving hands the undo over: only the last holder undoes.
  LoadRegistration(LoadRegistration&& o) noexcept : undo_(std::move(o.undo_)) { o.undo_ = nullptr; }
  LoadRegistration& operator=(LoadRegistration&&) = delete;

 private:
  std::function<void()> undo_;
};

inline LoadRegistration registerTypeName(const char* name,
                                         const std::vector<AttrAccess>* attrs = nullptr) {
  typeRegistry().typeIs(Name(name), attrs);
  return LoadRegistration([n = Name(name)] { typeRegistry().typeDel(n); });
}
template <class C>
LoadRegistration registerType() {
  return registerTypeName(C::zelTypeName, &C::zelAttrAccess());
}
template <class W>
LoadRegistration registerWatcherType() {
  typeRegistry().watcherTypeIs<W>();
  return LoadRegistration([n = Name(W::zelTypeName)] { typeRegistry().typeDel(n); });
}
template <class Fn>
LoadRegistration registerFactory(const char* type, Fn fn) {
  typeRegistry().factoryIs(Name(type), std::function(fn));
  return LoadRegistration([n = Name(type)] { typeRegistry().factoryDelAll(n); });
}
template <class Fn>
LoadRegistration registerFunction(const char* type, const char* fnName, Fn fn) {
  typeRegistry().functionIs(Name(type), Name(fnName), std::function(fn));
  return LoadRegistration([t = Name(type), f = Name(fnName)] { typeRegistry().functionDel(t, f); });
}

}  // namespace Zel

#define ZEL_REGISTRATION_CAT2_(a, b) a##b
#define ZEL_REGISTRATION_CAT_(a, b) ZEL_REGISTRATION_CAT2_(a, b)
#define ZEL_LOAD_REGISTRATION_(expr)                                                         \
  namespace {                                                                                \
  [[maybe_unused]] const ::Zel::LoadRegistration ZEL_REGISTRATION_CAT_(zelLoadRegistration_, \
                                                                       __COUNTER__) = expr;  \
  }                                                                                          \
  static_assert(true)

#define ZEL_REGISTER_TYPE(Class) ZEL_LOAD_REGISTRATION_(::Zel::registerType<Class>())
#define ZEL_REGISTER_TYPE_NAME(name) ZEL_LOAD_REGISTRATION_(::Zel::registerTypeName(name))
#define ZEL_REGISTER_WATCHER_TYPE(Class) ZEL_LOAD_REGISTRATION_(::Zel::registerWatcherType<Class>())
#define ZEL_REGISTER_FACTORY(Class, fn) \
  ZEL_LOAD_REGISTRATION_(::Zel::registerFactory(Class::zelTypeName, fn))
#define ZEL_REGISTER_FUNCTION(Class, fnName, ...) \
  ZEL_LOAD_REGISTRATION_(::Zel::registerFunction(Class::zelTypeName, fnName, __VA_ARGS__))

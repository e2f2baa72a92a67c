/*
 * Keeps one entry per type name, holding its attribute table, factories and functions, and answers
 * lookups by throwing a RangeException that says which part was missing. Registration order is
 * kept in a separate list, and a second map leads from a watcher's class to its type name; adding
 * or deleting a type has to keep all three in step. An entry may exist before its type is
 * registered, so the registered flag, not the entry's presence, makes it a type. Attribute access
 * finds the table row first and then calls the function pointer stored there.
 */
#include "zel/TypeRegistry.h"

#include <algorithm>

namespace Zel {

TypeRegistry& typeRegistry() {
  // Built on first use, so registrations made while libraries load find it ready whatever their
  // order.
  static TypeRegistry registry;
  return registry;
}

void TypeRegistry::typeIs(const Name& name, const std::vector<AttrAccess>* attrs) {
  // May pick up an entry that callableIs made earlier; its factories and functions are kept.
  Entry& e = entries_[name];
  if (e.registered) {
    // Tables are compared by address, not by content. The entry keeps only the pointer, so the
    // table must outlive the registration.
    if (e.attrs == attrs) return;
    throwNameInUseException("type " + name + " is already registered with other attributes");
  }
  e.registered = true;
  e.attrs = attrs;
  if (attrs) {
    // Maps each name to its row in the table, which needAttr uses as an index. If a name occurs
    // twice, the later row wins.
    for (size_t i = 0; i < attrs->size(); ++i) e.attrIndex.insert_or_assign((*attrs)[i].name, i);
  }
  order_.push_back(name);
}

void TypeRegistry::watcherTypeIs(const Name& name, std::type_index watcherClass,
                                 const std::vector<WatcherAttrAccess>* attrs) {
  // Both checks come before entries_[name] below, so a refused registration leaves no new entry
  // behind.
  if (const Entry* cur = entries_.lookup(name); cur && cur->registered) {
    if (cur->watcherAttrs == attrs && cur->watcherClass == watcherClass) return;
    throwNameInUseException("type " + name + " is already registered with other attributes");
  }
  // A class can have one name only, because needAttr finds the type from the watcher's class
  // alone.
  if (const Name* other = watcherTypes_.lookup(watcherClass)) {
    throwNameInUseException("watcher class of " + name + " is already registered as " + *other);
  }
  Entry& e = entries_[name];
  e.registered = true;
  e.watcherAttrs = attrs;
  e.watcherClass = watcherClass;
  if (attrs) {
    for (size_t i = 0; i < attrs->size(); ++i) e.attrIndex.insert_or_assign((*attrs)[i].name, i);
  }
  watcherTypes_.insert_or_assign(watcherClass, name);
  order_.push_back(name);
}

void TypeRegistry::typeDel(const Name& name) {
  if (const Entry* e = entries_.lookup(name); e && e->watcherClass) {
    // Must happen before the entry is erased, since the class to remove is read from it.
    watcherTypes_.erase(*e->watcherClass);
  }
  if (!entries_.erase(name)) return;
  // Types are removed only when a library unloads: a linear pass is fine.
  order_.erase(std::remove(order_.begin(), order_.end(), name), order_.end());
}

bool TypeRegistry::hasType(const Name& name) const {
  const Entry* e = entries_.lookup(name);
  return e && e->registered;
}

std::vector<Name> TypeRegistry::attrNames(const Name& type) const {
  const Entry& e = needType(type);
  std::vector<Name> out;
  if (e.attrs) {
    for (const AttrAccess& a : *e.attrs) out.push_back(Name(a.name));
  }
  if (e.watcherAttrs) {
    for (const WatcherAttrAccess& a : *e.watcherAttrs) out.push_back(Name(a.name));
  }
  return out;
}

void TypeRegistry::factoryDelAll(const Name& type) {
  // Drops the factories of all signatures. The entry stays, and with it the type's registration
  // and functions.
  if (Entry* e = entries_.lookup(type)) e->factories.clear();
}

void TypeRegistry::functionDel(const Name& type, const Name& fnName) {
  if (Entry* e = entries_.lookup(type)) e->functions.erase(fnName);
}

std::vector<Name> TypeRegistry::functionNames(const Name& type) const {
  const Entry& e = needType(type);
  std::vector<Name> out;
  for (const auto& [name, callable] : e.functions) out.push_back(name);
  // Sorted so that the result does not depend on the order in which the hash map is walked.
  std::sort(out.begin(), out.end());
  return out;
}

// A factory or function may be registered before its type (the order of
// load-time registrations across source files is not fixed): the entry is
// made here and counts as a type only once typeIs names it.
void TypeRegistry::callableIs(const Name& type, const Name& fnName, std::type_index sig,
                              std::any fn) {
  Entry& e = entries_[type];
  // Factories are keyed by signature, so several can coexist for one type. Functions are keyed by
  // name: registering a name again replaces the old function even if the signature differs.
  if (fnName.empty()) {
    e.factories.insert_or_assign(sig, std::move(fn));
  } else {
    e.functions.insert_or_assign(fnName, Callable{sig, std::move(fn)});
  }
}

const std::any* TypeRegistry::findCallable(const Name& type, const Name& fnName,
                                           std::type_index sig) const {
  const Entry* e = entries_.lookup(type);
  if (!e) return nullptr;
  if (fnName.empty()) return e->factories.lookup(sig);
  const Callable* c = e->functions.lookup(fnName);
  // The signature must match exactly, because create and invoke cast the std::any to the
  // std::function of that signature.
  return c && c->signature == sig ? &c->fn : nullptr;
}

// Once the search has failed, the steps are retraced only to choose the message. Unlike needType
// this accepts an entry whose type is not registered yet, so its factories and functions can
// already be called.
const std::any& TypeRegistry::needCallable(const Name& type, const Name& fnName,
                                           std::type_index sig) const {
  if (const std::any* fn = findCallable(type, fnName, sig)) return *fn;
  const Entry* e = entries_.lookup(type);
  if (!e) throwRangeException("unknown type " + type);
  if (fnName.empty()) {
    if (e->factories.empty()) throwRangeException("type " + type + " has no factory");
    throwRangeException("no factory of type " + type + " takes these arguments");
  }
  if (!e->functions.contains(fnName)) {
    throwRangeException("type " + type + " has no function " + fnName);
  }
  throwRangeException("function " + fnName + " of type " + type + " takes other arguments");
}

const TypeRegistry::Entry& TypeRegistry::needType(const Name& type) const {
  const Entry* e = entries_.lookup(type);
  if (!e || !e->registered) throwRangeException("unknown type " + type);
  return *e;
}

const AttrAccess& TypeRegistry::needAttr(const Notifier& obj, const Name& attr) const {
  const Name type(obj.fwkType());
  const Entry& e = needType(type);
  // A type registered without a table is reported like one that lacks the attribute.
  const size_t* index = e.attrs ? e.attrIndex.lookup(attr) : nullptr;
  if (!index) throwRangeException("type " + type + " has no attribute " + attr);
  return (*e.attrs)[*index];
}

const WatcherAttrAccess& TypeRegistry::needAttr(const NotifieeBase& watcher,
                                                const Name& attr) const {
  // The class is looked up as it is, with no search through base classes: a derived watcher class
  // needs its own registration.
  const Name* type = watcherTypes_.lookup(std::type_index(typeid(watcher)));
  if (!type) {
    throwRangeException(std::string("unknown watcher class ") + typeid(watcher).name());
  }
  const Entry& e = needType(*type);
  const size_t* index = e.attrIndex.lookup(attr);
  if (!index) throwRangeException("type " + *type + " has no attribute " + attr);
  // watcherAttrs needs no null check: for a watcher type the index is filled from that table only,
  // so a hit means the table exists.
  return (*e.watcherAttrs)[*index];
}

namespace {

// Being noreturn, it lets callers use the function pointer right after their check.
[[noreturn]] void throwWrongKind(const Notifier& obj, const Name& attr, const char* kind) {
  throwRangeException("attribute " + attr + " of type " + obj.fwkType() + " is not " + kind);
}

}  // namespace

String8 TypeRegistry::attrStrep(const Notifier& obj, const Name& attr) const {
  const AttrAccess& a = needAttr(obj, attr);
  if (!a.get) throwWrongKind(obj, attr, "a scalar");
  return a.get(&obj);
}

void TypeRegistry::attrStrepIs(Notifier& obj, const Name& attr, const String8& text) const {
  const AttrAccess& a = needAttr(obj, attr);
  // A scalar is recognised by get. Testing it before set makes a handle or collection fail as the
  // wrong kind rather than as read-only.
  if (!a.get) throwWrongKind(obj, attr, "a scalar");
  if (!a.set) {
    throwRangeException("attribute " + attr + " of type " + obj.fwkType() + " is read-only");
  }
  a.set(&obj, text);
}

void TypeRegistry::attrMembers(const Notifier& obj, const Name& attr,
                               const AttrVisitor& visit) const {
  const AttrAccess& a = needAttr(obj, attr);
  // Handles and collections are recognised by members, the counterpart of get for scalars.
  if (!a.members) throwWrongKind(obj, attr, "a handle or collection");
  a.members(&obj, visit);
}

String8 TypeRegistry::attrStrep(const NotifieeBase& watcher, const Name& attr) const {
  const WatcherAttrAccess& a = needAttr(watcher, attr);
  if (!a.get) throwRangeException("attribute " + attr + " of a watcher is not a scalar");
  return a.get(&watcher);
}

void TypeRegistry::attrStrepIs(NotifieeBase& watcher, const Name& attr, const String8& text) const {
  const WatcherAttrAccess& a = needAttr(watcher, attr);
  if (!a.get) throwRangeException("attribute " + attr + " of a watcher is not a scalar");
  // As for model objects, a missing set with get present means read-only.
  if (!a.set) throwRangeException("attribute " + attr + " of a watcher is read-only");
  a.set(&watcher, text);
}

void TypeRegistry::attrMembers(const NotifieeBase& watcher, const Name& attr,
                               const AttrVisitor& visit) const {
  const WatcherAttrAccess& a = needAttr(watcher, attr);
  if (!a.members) {
    throwRangeException("attribute " + attr + " of a watcher is not a handle or collection");
  }
  a.members(&watcher, visit);
}

}  // namespace Zel

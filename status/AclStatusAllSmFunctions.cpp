/*
 * Makes the combined-status machine and its nested watchers reachable by name. zelMoreAttrs
 * appends the machine's collections and its initialized flag to an attribute list, while
 * registerAclStatusAllSmFunctions passes one registration per operation to the caller's add. Each
 * registration pairs a type name and a function name with a captureless lambda that takes the
 * instance first and forwards the remaining arguments. The wrappers hold no state and make no
 * checks of their own, so the preconditions of the methods they call apply unchanged to calls made
 * by name.
 */
#include "status/AclStatusAllSmFunctions.h"

#include "status/AclStatusAllSm.h"
#include "status/AclStatusAllSmWatchers.h"
#include "status/AclStatusDpSm.h"

namespace Vantor {

namespace {
// A collection attribute walking a map of objects held under their keys.
template <class Map, class Get>
Zel::AttrAccess collectionAttr(const char* name, Get) {
  // The Get argument is unnamed because only its type matters. The walker captures nothing and
  // makes a new accessor with Get{}, which works only while the accessor is itself a lambda
  // without captures.
  return {name, nullptr, nullptr, [](const Zel::Notifier* o, const Zel::AttrVisitor& visit) {
            // The cast is unchecked, so this entry may be used only with a notifier that really is
            // an AclStatusAllSm.
            const Map& map = Get{}(*static_cast<const AclStatusAllSm*>(o));
            // The visitor runs inside the loop over the live map, and is handed the key as text
            // and the raw pointer of the held object.
            for (const auto& [key, held] : map) visit({Zel::keyText(key), held.ptr(), nullptr});
          }};
}
}  // namespace

void AclStatusAllSm::zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs) {
  using Sm = AclStatusAllSm;
  // The explicit const auto& return type matters: plain deduction would drop the reference and
  // each walk would copy the whole map. The accessors are written inside a member function, which
  // also gives them access to the machine's non-public members.
  auto statusDp = [](const Sm& sm) -> const auto& { return sm.statusDp_; };
  auto combinedStatus = [](const Sm& sm) -> const auto& { return sm.combinedStatus_; };
  auto statusDpSm = [](const Sm& sm) -> const auto& { return sm.statusDpSm_; };
  // Entries are appended, so whatever attrs already holds stays in front. Maps of watchers go
  // through watcherMapAttr with a member pointer; maps that hold the objects directly go through
  // collectionAttr.
  attrs.push_back(Zel::watcherMapAttr<Sm, &Sm::aclTypeConfig_>("aclTypeConfig"));
  attrs.push_back(collectionAttr<decltype(statusDp_)>("statusDp", statusDp));
  attrs.push_back(Zel::watcherMapAttr<Sm, &Sm::statusDpEntry_>("statusDpEntry"));
  attrs.push_back(collectionAttr<decltype(combinedStatus_)>("combinedStatus", combinedStatus));
  attrs.push_back(Zel::watcherMapAttr<Sm, &Sm::statusBase_>("statusBase"));
  attrs.push_back(collectionAttr<decltype(statusDpSm_)>("statusDpSm", statusDpSm));
  // Bound to the getter and the setter instead of a field, so a write by name runs initializedIs
  // like any other caller.
  attrs.push_back(Zel::scalarAttr<Sm, &Sm::initialized, &Sm::initializedIs>("initialized"));
}

namespace {

// The machine's own watcher mutators.
void registerCollectionMutators(const std::function<void(Zel::LoadRegistration&&)>& add) {
  // The same type name that registerAclStatusAllSmFunctions uses for the handlers, so mutators and
  // handlers end up under one type.
  const char* type = AclStatusAllSm::zelTypeName;
  using Sm = AclStatusAllSm;
  using Zel::registerFunction;
  using Dp = Zel::PtrConst<Acl::StatusDp>;
  using Base = Zel::PtrConst<Acl::StatusBase>;
  add(registerFunction(type, "configIs",
                       [](Sm* sm, const Zel::Ptr<Acl::Config>& config) { sm->configIs(config); }));
  add(registerFunction(type, "statusDpDirIs",
                       [](Sm* sm, const Zel::Ptr<Zel::Dir>& dir) { sm->statusDpDirIs(dir); }));
  add(registerFunction(type, "aclTypeConfigIs",
                       [](Sm* sm, const Zel::PtrConst<Acl::AclTypeConfig>& typeConfig) {
                         sm->aclTypeConfigIs(typeConfig);
                       }));
  // The Del wrappers for a single key return the machine's result to the caller by name; the
  // DelAll wrappers return nothing.
  add(registerFunction(type, "aclTypeConfigDel",
                       [](Sm* sm, Acl::AclType t) { return sm->aclTypeConfigDel(t); }));
  add(registerFunction(type, "aclTypeConfigDelAll", [](Sm* sm) { sm->aclTypeConfigDelAll(); }));
  add(registerFunction(type, "statusDpIs", [](Sm* sm, const Zel::String8& name, const Dp& dp) {
    sm->statusDpIs(name, dp);
  }));
  add(registerFunction(type, "statusDpDel",
                       [](Sm* sm, const Zel::String8& name) { return sm->statusDpDel(name); }));
  add(registerFunction(type, "statusDpDelAll", [](Sm* sm) { sm->statusDpDelAll(); }));
  // statusDpEntry is a separate collection from statusDp, although both take a name and a
  // data-plane status. Setting one by name does not go through the other's mutator.
  add(registerFunction(type, "statusDpEntryIs", [](Sm* sm, const Zel::String8& name, const Dp& dp) {
    sm->statusDpEntryIs(name, dp);
  }));
  add(registerFunction(type, "statusDpEntryDel", [](Sm* sm, const Zel::String8& name) {
    return sm->statusDpEntryDel(name);
  }));
  add(registerFunction(type, "statusDpEntryDelAll", [](Sm* sm) { sm->statusDpEntryDelAll(); }));
  // combinedStatus is the set of inputs the merge accepts: handleStatusChange looks for an ACL in
  // it, and counter changes for a key it lacks are not written to the output.
  add(registerFunction(
      type, "combinedStatusIs",
      [](Sm* sm, const StatusKey& key, const Base& status) { sm->combinedStatusIs(key, status); }));
  add(registerFunction(type, "combinedStatusDel",
                       [](Sm* sm, const StatusKey& key) { return sm->combinedStatusDel(key); }));
  add(registerFunction(type, "combinedStatusDelAll", [](Sm* sm) { sm->combinedStatusDelAll(); }));
  add(registerFunction(type, "statusBaseIs", [](Sm* sm, const StatusKey& key, const Base& status) {
    sm->statusBaseIs(key, status);
  }));
  add(registerFunction(type, "statusBaseDel",
                       [](Sm* sm, const StatusKey& key) { return sm->statusBaseDel(key); }));
  add(registerFunction(type, "statusBaseDelAll", [](Sm* sm) { sm->statusBaseDelAll(); }));
  // Unlike the other Is wrappers here, this one returns the method's result. The statusAllSm
  // argument is passed on as given and is not replaced by sm, so the caller has to supply it.
  add(registerFunction(type, "statusDpSmIs",
                       [](Sm* sm, const Zel::Ptr<Acl::StatusDp>& statusDp, Sm* statusAllSm) {
                         return sm->statusDpSmIs(statusDp, statusAllSm);
                       }));
  add(registerFunction(type, "statusDpSmDel",
                       [](Sm* sm, const Zel::Name& name) { return sm->statusDpSmDel(name); }));
  add(registerFunction(type, "statusDpSmDelAll", [](Sm* sm) { sm->statusDpSmDelAll(); }));
}

}  // namespace

void registerAclStatusAllSmFunctions(const std::function<void(Zel::LoadRegistration&&)>& add) {
  const char* type = AclStatusAllSm::zelTypeName;
  using Zel::registerFunction;
// Stringizing the handler keeps the registered name equal to the method's name. The semicolon
// belongs to the macro because the list expands its rows with nothing between them. A capability
// added to the list is registered here without further edits.
#define VANTOR_CAPABILITY_FUNCTION(attr, Attr, handler, ...) \
  add(registerFunction(type, #handler, [](AclStatusAllSm* sm) { sm->handler(); }));
  VANTOR_CAPABILITIES(VANTOR_CAPABILITY_FUNCTION)
#undef VANTOR_CAPABILITY_FUNCTION
  add(registerFunction(type, "handleDIMaxOffsets",
                       [](AclStatusAllSm* sm) { sm->handleDIMaxOffsets(); }));
  // The arguments only say which binding to look at. The handler reads the source again, so a call
  // for an interface that is no longer bound removes the binding from the output.
  add(registerFunction(
      type, "handleDpIntfStatus",
      [](AclStatusAllSm* sm, const Zel::String8& key, Acl::AclType t, Acl::AclDirection direction,
         const Mivo::IntfId& intfName) { sm->handleDpIntfStatus(key, t, direction, intfName); }));
  // Adds to the output what the source has counted since lastReadStatus. With a source at 150, a
  // last read of 100 and an output of 500, the output becomes 550. Repeating the call with the
  // same lastReadStatus adds the 50 again, so callers must move that baseline forward between
  // calls.
  add(registerFunction(
      type, "handleCounterChange",
      [](AclStatusAllSm* sm, const StatusKey& key, Acl::AclType t, const Zel::Name& aclName,
         const Acl::UniqueId& ruleId, const Acl::RuleStatus& lastReadStatus) {
        sm->handleCounterChange(key, t, aclName, ruleId, lastReadStatus);
      }));
  // Deletes the ACL from the output only when no input holds it and the configuration has dropped
  // it too.
  add(registerFunction(type, "handleStatusChange",
                       [](AclStatusAllSm* sm, Acl::AclType t, const Zel::Name& name) {
                         sm->handleStatusChange(t, name);
                       }));
  // The lambda picks the overload that takes just type and name, which gathers the time from the
  // holders itself. When no holder supplies a time, the configuration's counterUpdateRequestTime
  // is used, and without a configured ACL nothing is written.
  add(registerFunction(type, "handleCounterUpdateTime",
                       [](AclStatusAllSm* sm, Acl::AclType t, const Zel::Name& name) {
                         sm->handleCounterUpdateTime(t, name);
                       }));
  // Also the two-argument overload. It works the flag out again from the holders: one incomplete
  // input is enough to set it, and no holder at all gives false.
  add(registerFunction(type, "handleCountersIncomplete",
                       [](AclStatusAllSm* sm, Acl::AclType t, const Zel::Name& name) {
                         sm->handleCountersIncomplete(t, name);
                       }));
  add(registerFunction(type, "handleStatus",
                       [](AclStatusAllSm* sm, const Zel::Name& name) { sm->handleStatus(name); }));
  add(registerFunction(type, "handleInitialized",
                       [](AclStatusAllSm* sm) { sm->handleInitialized(); }));
  add(registerFunction(type, "hasNotificationActiveIs",
                       [](AclStatusAllSm* sm, bool on) { sm->hasNotificationActiveIs(on); }));
  add(registerFunction(type, "zelDoZombieReactors",
                       [](AclStatusAllSm* sm, bool on) { sm->zelDoZombieReactors(on); }));

  // The named mutators of the input watchers' children.
  using Entry = AclStatusAllSm::ZelStatusDpEntry;
  using TypeDp = AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp;
  using Base = AclStatusAllSm::ZelStatusBase;
  using TypeConfig = AclStatusAllSm::ZelAclTypeConfig;
  using TypeStatus = AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus;
  // The nested types' names are spelled out by hand. A function is filed under exactly this text,
  // so a renamed type needs its string changed as well.
  const char* entry = "Vantor::AclStatusAllSm::ZelStatusDpEntry";
  const char* typeDp = "Vantor::AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp";
  const char* base = "Vantor::AclStatusAllSm::ZelStatusBase";
  const char* typeConfig = "Vantor::AclStatusAllSm::ZelAclTypeConfig";
  const char* typeStatus = "Vantor::AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus";
  using AclWatcher = TypeStatus::ZelAclStatus;
  const char* aclWatcher = "Vantor::AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus";
  // The six nested names are registered ahead of the functions filed under them. A further nested
  // type needs its name added to this list.
  for (const char* name : {entry, typeDp, base, typeConfig, typeStatus, aclWatcher}) {
    add(Zel::registerTypeName(name));
  }
  // From here on the instance is the nested watcher, not the machine, so a caller must first get
  // hold of the child it wants to change.
  add(registerFunction(entry, "typeStatusDpIs",
                       [](Entry* w, const Zel::PtrConst<Acl::AclTypeStatus>& typeStatus) {
                         w->typeStatusDpIs(typeStatus);
                       }));
  add(registerFunction(entry, "typeStatusDpDel",
                       [](Entry* w, Acl::AclType t) { return w->typeStatusDpDel(t); }));
  // The Is form takes only the object, while the matching Del takes the key, here the direction.
  // The other nested pairs follow the same pattern, except for lastReadStatus.
  add(registerFunction(
      typeDp, "aclIntfDpIs",
      [](TypeDp* w, const Zel::PtrConst<Acl::AclIntf>& aclIntf) { w->aclIntfDpIs(aclIntf); }));
  add(registerFunction(typeDp, "aclIntfDpDel", [](TypeDp* w, Acl::AclDirection direction) {
    return w->aclIntfDpDel(direction);
  }));
  add(registerFunction(base, "aclTypeStatusIs",
                       [](Base* w, const Zel::PtrConst<Acl::AclTypeStatus>& typeStatus) {
                         w->aclTypeStatusIs(typeStatus);
                       }));
  add(registerFunction(base, "aclTypeStatusDel",
                       [](Base* w, Acl::AclType t) { return w->aclTypeStatusDel(t); }));
  add(registerFunction(
      typeConfig, "aclConfigIs",
      [](TypeConfig* w, const Zel::PtrConst<Acl::AclConfig>& acl) { w->aclConfigIs(acl); }));
  add(registerFunction(typeConfig, "aclConfigDel",
                       [](TypeConfig* w, const Zel::Name& name) { return w->aclConfigDel(name); }));
  add(registerFunction(
      typeStatus, "aclStatusIs",
      [](TypeStatus* w, const Zel::PtrConst<Acl::AclStatus>& acl) { w->aclStatusIs(acl); }));
  add(registerFunction(typeStatus, "aclStatusDel",
                       [](TypeStatus* w, const Zel::Name& name) { return w->aclStatusDel(name); }));
  // The last-read status is a plain value filed by rule, so the rule id has to be passed beside
  // it.
  add(registerFunction(aclWatcher, "lastReadStatusIs",
                       [](AclWatcher* w, const Acl::UniqueId& ruleId,
                          const Acl::RuleStatus& status) { w->lastReadStatusIs(ruleId, status); }));
  add(registerFunction(
      aclWatcher, "lastReadStatusDel",
      [](AclWatcher* w, const Acl::UniqueId& ruleId) { return w->lastReadStatusDel(ruleId); }));
  // The only nested watcher here whose entries can be cleared in one call by name.
  add(registerFunction(aclWatcher, "lastReadStatusDelAll",
                       [](AclWatcher* w) { w->lastReadStatusDelAll(); }));
  // Adds the machine's own collection mutators through the same add, so one call to this function
  // registers everything.
  registerCollectionMutators(add);
}

}  // namespace Vantor

/*
 * Makes the configuration machine callable by name: its operations, those of its nested watchers
 * and those of its mark pool are wrapped in small lambdas and handed one at a time to `add`, while
 * attribute tables expose state to generic readers. Each wrapper takes its object as the first
 * argument and forwards to the method of that object or of its pool. Checks are added only where
 * an in-class caller guarantees an argument that a caller by name may not. The factories and
 * lookups at the top separate making a watcher from finding one: a lookup yields null for an
 * unknown key and creates nothing.
 */
#include "config/AclConfigSmFunctions.h"

#include <string>
#include <type_traits>
#include <vector>

#include "config/AclConfigSm.h"
#include "config/AclConfigSmWatchers.h"

namespace Vantor {

// Builds the watcher and hands it back without touching the machine's slot. To install one, use
// ipConfigIs, which gives the same newActiveWatcher call to the slot as its factory. The concrete
// ZelIpConfig leaves as its NotifieeConst base, so callers need not know the nested type. The
// three factories below work the same way.
Zel::Ptr<Acl::AclTypeConfig::NotifieeConst> AclConfigSm::newIpConfig(
    const Zel::Ptr<Acl::AclTypeConfig>& ipConfig) {
  return newActiveWatcher<ZelIpConfig>(ipConfig, this);
}

Zel::Ptr<Acl::IntfTypeConfig::NotifieeConst> AclConfigSm::newIntfConfig(
    const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig) {
  return newActiveWatcher<ZelIntfConfig>(intfConfig, this);
}

Zel::Ptr<Acl::CpAclTypeConfig::NotifieeConst> AclConfigSm::newCpConfig(
    const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig) {
  return newActiveWatcher<ZelCpConfig>(cpConfig, this);
}

// The slot counterpart is deviceIntfStatusDirIs. The directory watched here also decides
// readiness: handleAclUpdate binds an interface to an ACL only if the directory has an entry for
// it.
Zel::Ptr<Interface::DeviceIntfStatusDir::NotifieeConst> AclConfigSm::newDeviceIntfStatusDir(
    const Zel::Ptr<Interface::DeviceIntfStatusDir>& dir) {
  return newActiveWatcher<ZelDeviceIntfStatusDir>(dir, this);
}

namespace {
// The watcher filed under the key, or null.
template <class Map, class Key>
auto filedWatcher(const Map& watchers, const Key& key)
    -> std::remove_cvref_t<decltype(*watchers.lookup(key))> {
  // The lookup gives a pointer into the map, or null for an absent key, so it must be tested
  // before it is dereferenced. The declared return type drops const and the reference, so the
  // caller gets its own copy of the filed pointer and not a reference that a later erase would
  // leave dangling.
  const auto* w = watchers.lookup(key);
  return w ? *w : nullptr;
}

// The watcher's own callers always pass a programmer; one from outside may not.
void needProgrammer(const Zel::Ptr<Iptables>& iptables, const char* fn) {
  // The check has to come before the handler runs, because all four handlers that take a
  // programmer dereference it at once for tracing. The exception names the method the caller asked
  // for: with fn "handleAclDelete" it reports
  // "Vantor::AclConfigSm::ZelAclConfig::handleAclDelete". The temporary string lives until the
  // throwing call ends, so its c_str() stays valid that long.
  if (!iptables) {
    Zel::throwNullArgument("iptables",
                           (std::string("Vantor::AclConfigSm::ZelAclConfig::") + fn).c_str());
  }
}
}  // namespace

Zel::Ptr<AclConfigSm::ZelAclConfig> AclConfigSm::zelAclConfig(const Zel::Name& name) const {
  return filedWatcher(aclConfig_, name);
}

// The key is the direction itself, so at most one watcher per direction is filed, whatever number
// of interfaces its configuration binds.
Zel::Ptr<AclConfigSm::ZelAclIntfConfig> AclConfigSm::zelAclIntfConfig(
    Acl::AclDirection direction) const {
  return filedWatcher(aclIntfConfig_, direction);
}

// First of two steps to a service's watcher: find the VRF here, test for null, then ask that
// watcher for the service by name. The same service name in two VRFs therefore leads to two
// separate watchers.
Zel::Ptr<AclConfigSm::ZelServiceAclVrfConfig> AclConfigSm::zelServiceAclVrfConfig(
    const L3::VrfName& vrf) const {
  return filedWatcher(serviceAclVrfConfig_, vrf);
}

Zel::Ptr<AclConfigSm::ZelServiceAclVrfConfig::ZelServiceAclConfig>
AclConfigSm::ZelServiceAclVrfConfig::zelServiceAclConfig(const Zel::Name& name) const {
  return filedWatcher(serviceAclConfig_, name);
}

// The owner, and each service's watcher as the service it watches, under its
// name.
const std::vector<Zel::WatcherAttrAccess>& AclConfigSm::ZelServiceAclVrfConfig::zelAttrAccess() {
  using Self = ZelServiceAclVrfConfig;
  // Built once, on the first call, and shared by every instance, which is why the entries capture
  // nothing and receive the watcher as an argument. The casts to Self are unchecked, so the table
  // must only be applied to watchers of this type.
  static const std::vector<Zel::WatcherAttrAccess> table = {
      {"aclConfigSm", nullptr, nullptr,
       [](const Zel::NotifieeBase* w, const Zel::AttrVisitor& visit) {
         visit({"aclConfigSm", static_cast<const Self*>(w)->owner(), nullptr});
       }},
      {"serviceAclConfig", nullptr, nullptr,
       [](const Zel::NotifieeBase* w, const Zel::AttrVisitor& visit) {
         // Walks the live map, so a visitor must not add or remove services while it runs. The
         // object passed on is the service configuration taken from the watcher's notifier, not
         // the watcher.
         for (const auto& [name, service] : static_cast<const Self*>(w)->serviceAclConfig_) {
           visit({name, service->notifier().ptr(), nullptr});
         }
       }},
  };
  return table;
}

// The watcher collections and `initialized` by name; the pool: the used
// marks as (mark, flag) members, the queue as (slot, mark) members, head
// first.
void AclConfigSm::zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs) {
  // Appends to the list it is given and leaves existing entries alone. The three collections are
  // keyed differently: ACL name, VRF name and direction.
  attrs.push_back(Zel::watcherMapAttr<AclConfigSm, &AclConfigSm::aclConfig_>("aclConfig"));
  attrs.push_back(
      Zel::watcherMapAttr<AclConfigSm, &AclConfigSm::serviceAclVrfConfig_>("serviceAclVrfConfig"));
  attrs.push_back(Zel::watcherMapAttr<AclConfigSm, &AclConfigSm::aclIntfConfig_>("aclIntfConfig"));
  // Entries in the map carry a flag, so a mark stored with false is still visited and differs from
  // a mark that is absent. For example, 7 stored as true gives a member named by the text of 7
  // whose value is the text of true. That text is a local, so the pointer to it is good only
  // during the visit call.
  attrs.push_back({"usedCpAclMark", nullptr, nullptr,
                   [](const Zel::Notifier* o, const Zel::AttrVisitor& visit) {
                     const auto* sm = static_cast<const AclConfigSm*>(o);
                     for (const auto& [mark, used] : sm->markPool().usedCpAclMarkMap()) {
                       const Zel::String8 value = Zel::valueToStrep(used);
                       visit({Zel::valueToStrep(mark), nullptr, &value});
                     }
                   }});
  // Members are named by queue slot, not by mark, so the order of the queue shows and a mark
  // queued twice would appear as two members. The roles are thus the reverse of usedCpAclMark,
  // where the mark is the name and the flag the value.
  attrs.push_back({"freeCpAclMark", nullptr, nullptr,
                   [](const Zel::Notifier* o, const Zel::AttrVisitor& visit) {
                     const auto& queue =
                         static_cast<const AclConfigSm*>(o)->markPool().freeCpAclMarkQueue();
                     for (auto it = queue.begin(); it != queue.end(); ++it) {
                       const Zel::String8 value = Zel::valueToStrep(*it);
                       visit({Zel::valueToStrep(it.index()), nullptr, &value});
                     }
                   }});
  // Bound to both the getter and initializedIs, so a write by name goes through the setter and
  // does not bypass it.
  attrs.push_back(
      Zel::scalarAttr<AclConfigSm, &AclConfigSm::initialized, &AclConfigSm::initializedIs>(
          "initialized"));
}

// Every registration is passed to `add` as a temporary, so `add` must take over or use it during
// the call. Operations are keyed by a type name plus a method name. A lambda without a return
// gives the caller no result, even if the method has one. Names and argument lists here are what
// callers by name depend on, so renaming a C++ method need not change its string.
void registerAclConfigSmFunctions(const std::function<void(Zel::LoadRegistration&&)>& add) {
  const char* type = AclConfigSm::zelTypeName;
  using Zel::registerFunction;
  add(registerFunction(type, "updateIntfMark",
                       [](AclConfigSm* sm, const Mivo::IntfId& intfId, uint32_t mark) {
                         sm->updateIntfMark(intfId, mark);
                       }));
  // In-class, handleAclUpdate makes this call with a default-built IntfMark for each ready
  // interface bound to the ACL. A caller by name supplies the mark explicitly.
  add(registerFunction(
      type, "updateCpAcl",
      [](AclConfigSm* sm, const Mivo::IntfId& intfId, const Zel::Name& aclName,
         const Acl::IntfMark& intfMark) { return sm->updateCpAcl(intfId, aclName, intfMark); }));
  // Shrinks the ACL's interface set and may remove its status with it. Code that walks that set
  // must therefore copy the interface ids first, as the ACL watcher's doClose does.
  add(registerFunction(type, "removeCpAcl",
                       [](AclConfigSm* sm, const Mivo::IntfId& intfId, const Zel::Name& aclName) {
                         return sm->removeCpAcl(intfId, aclName);
                       }));
  add(registerFunction(type, "handleCpAcl", [](AclConfigSm* sm, const Mivo::IntfId& intfId) {
    sm->handleCpAcl(intfId);
  }));
  add(registerFunction(type, "handleIntfStatusAndDeviceName",
                       [](AclConfigSm* sm, const Mivo::IntfId& intfId) {
                         sm->handleIntfStatusAndDeviceName(intfId);
                       }));
  add(registerFunction(type, "handleGlobalCpAcl", [](AclConfigSm* sm, const L3::VrfName& vrfName) {
    sm->handleGlobalCpAcl(vrfName);
  }));
  add(registerFunction(type, "syncCpAclMarks", [](AclConfigSm* sm) { sm->syncCpAclMarks(); }));
  add(registerFunction(type, "handleInitialized",
                       [](AclConfigSm* sm) { sm->handleInitialized(); }));

  // The single watched inputs.
  add(registerFunction(type, "ipConfigIs",
                       [](AclConfigSm* sm, const Zel::Ptr<Acl::AclTypeConfig>& ipConfig) {
                         sm->ipConfigIs(ipConfig);
                       }));
  // Returns the object that was being watched. inputDel receives it by value before it empties the
  // slot, so the result is the old object and not what the slot holds afterwards. The other three
  // input Del operations share this path.
  add(registerFunction(type, "ipConfigDel", [](AclConfigSm* sm) { return sm->ipConfigDel(); }));
  add(registerFunction(type, "intfConfigIs",
                       [](AclConfigSm* sm, const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig) {
                         sm->intfConfigIs(intfConfig);
                       }));
  add(registerFunction(type, "intfConfigDel", [](AclConfigSm* sm) { return sm->intfConfigDel(); }));
  add(registerFunction(type, "cpConfigIs",
                       [](AclConfigSm* sm, const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig) {
                         sm->cpConfigIs(cpConfig);
                       }));
  add(registerFunction(type, "cpConfigDel", [](AclConfigSm* sm) { return sm->cpConfigDel(); }));
  add(registerFunction(type, "deviceIntfStatusDirIs",
                       [](AclConfigSm* sm, const Zel::Ptr<Interface::DeviceIntfStatusDir>& dir) {
                         sm->deviceIntfStatusDirIs(dir);
                       }));
  add(registerFunction(type, "deviceIntfStatusDirDel",
                       [](AclConfigSm* sm) { return sm->deviceIntfStatusDirDel(); }));

  // The watcher factories.
  add(registerFunction(type, "newIpConfig",
                       [](AclConfigSm* sm, const Zel::Ptr<Acl::AclTypeConfig>& ipConfig) {
                         return sm->newIpConfig(ipConfig);
                       }));
  add(registerFunction(type, "newIntfConfig",
                       [](AclConfigSm* sm, const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig) {
                         return sm->newIntfConfig(intfConfig);
                       }));
  add(registerFunction(type, "newCpConfig",
                       [](AclConfigSm* sm, const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig) {
                         return sm->newCpConfig(cpConfig);
                       }));
  add(registerFunction(type, "newDeviceIntfStatusDir",
                       [](AclConfigSm* sm, const Zel::Ptr<Interface::DeviceIntfStatusDir>& dir) {
                         return sm->newDeviceIntfStatusDir(dir);
                       }));
  add(registerFunction(
      type, "newAclConfig",
      [](AclConfigSm* sm, const Zel::Ptr<Acl::AclConfig>& acl) { return sm->newAclConfig(acl); }));
  add(registerFunction(type, "newAclIntfConfig",
                       [](AclConfigSm* sm, const Zel::Ptr<Acl::AclIntf>& aclIntf) {
                         return sm->newAclIntfConfig(aclIntf);
                       }));
  add(registerFunction(type, "newServiceAclVrfConfig",
                       [](AclConfigSm* sm, const Zel::Ptr<Acl::ServiceAclVrfConfig>& vrfConfig) {
                         return sm->newServiceAclVrfConfig(vrfConfig);
                       }));
  using VrfWatcher = AclConfigSm::ZelServiceAclVrfConfig;
  // The nested watchers' operations are filed under their own type names, not the machine's. The
  // receiver must then be the watcher itself, which the lookups above can provide.
  const char* vrfWatcher = "Vantor::AclConfigSm::ZelServiceAclVrfConfig";
  // This watcher is registered through its C++ type, and it is the one that has an attribute table
  // above. The per-service, per-ACL and per-direction watchers below are registered by name only.
  add(Zel::registerWatcherType<VrfWatcher>());
  // Unlike the input factories, this one also files the new watcher under the service's name.
  // serviceAclConfigIs is the entry that first looks for an existing watcher and re-points it.
  add(registerFunction(vrfWatcher, "newServiceAclConfig",
                       [](VrfWatcher* w, const Zel::Ptr<Acl::ServiceAclConfig>& service) {
                         return w->newServiceAclConfig(service);
                       }));
  add(registerFunction(type, "serviceAclVrfConfigIs",
                       [](AclConfigSm* sm, const Zel::Ptr<Acl::ServiceAclVrfConfig>& vrfConfig) {
                         sm->serviceAclVrfConfigIs(vrfConfig);
                       }));
  add(registerFunction(type, "serviceAclVrfConfigDel", [](AclConfigSm* sm, const L3::VrfName& vrf) {
    return sm->serviceAclVrfConfigDel(vrf);
  }));
  add(registerFunction(type, "serviceAclVrfConfigDelAll",
                       [](AclConfigSm* sm) { sm->serviceAclVrfConfigDelAll(); }));
  add(registerFunction(
      type, "aclConfigIs",
      [](AclConfigSm* sm, const Zel::Ptr<Acl::AclConfig>& acl) { sm->aclConfigIs(acl); }));
  add(registerFunction(type, "aclConfigDel", [](AclConfigSm* sm, const Zel::Name& name) {
    return sm->aclConfigDel(name);
  }));
  add(registerFunction(type, "aclConfigDelAll", [](AclConfigSm* sm) { sm->aclConfigDelAll(); }));
  add(registerFunction(type, "aclIntfConfigIs",
                       [](AclConfigSm* sm, const Zel::Ptr<Acl::AclIntf>& aclIntf) {
                         sm->aclIntfConfigIs(aclIntf);
                       }));
  add(registerFunction(type, "aclIntfConfigDel", [](AclConfigSm* sm, Acl::AclDirection direction) {
    return sm->aclIntfConfigDel(direction);
  }));
  add(registerFunction(type, "aclIntfConfigDelAll",
                       [](AclConfigSm* sm) { sm->aclIntfConfigDelAll(); }));
  add(registerFunction(vrfWatcher, "serviceAclConfigIs",
                       [](VrfWatcher* w, const Zel::Ptr<Acl::ServiceAclConfig>& service) {
                         w->serviceAclConfigIs(service);
                       }));
  // Gives back the service configuration that was watched, or null if no watcher had that name.
  // The removed watcher closes on the way out, so its chains are applied once more.
  add(registerFunction(vrfWatcher, "serviceAclConfigDel", [](VrfWatcher* w, const Zel::Name& name) {
    return w->serviceAclConfigDel(name);
  }));
  add(registerFunction(vrfWatcher, "serviceAclConfigDelAll",
                       [](VrfWatcher* w) { w->serviceAclConfigDelAll(); }));
  // The public name differs from the method: it sets the owner. With a null owner the service
  // watchers below find no machine, so their applyServiceAcl returns without reaching a
  // programmer.
  add(registerFunction(vrfWatcher, "aclConfigSmIs",
                       [](VrfWatcher* w, AclConfigSm* sm) { w->ownerIs(sm); }));

  // The per-service watcher: its handlers and its close.
  using ServiceWatcher = VrfWatcher::ZelServiceAclConfig;
  const char* serviceWatcher = "Vantor::AclConfigSm::ZelServiceAclVrfConfig::ZelServiceAclConfig";
  add(Zel::registerTypeName(serviceWatcher));
  add(registerFunction(serviceWatcher, "handlePort", [](ServiceWatcher* w) { w->handlePort(); }));
  // Runs only the closing step, which re-applies the service if the machine has programmers. The
  // watcher stays filed and is not marked as a zombie, so later changes still reach it.
  add(registerFunction(serviceWatcher, "doClose", [](ServiceWatcher* w) { w->doClose(); }));
  add(registerFunction(serviceWatcher, "applyServiceAcl",
                       [](ServiceWatcher* w) { w->applyServiceAcl(); }));

  // The per-ACL watcher: its status writer and re-applications.
  using AclWatcher = AclConfigSm::ZelAclConfig;
  const char* aclWatcher = "Vantor::AclConfigSm::ZelAclConfig";
  add(Zel::registerTypeName(aclWatcher));
  add(registerFunction(aclWatcher, "handleCurrCfg", [](AclWatcher* w) { w->handleCurrCfg(); }));
  // A null ACL and an ACL without a current configuration raise the same exception, naming "acl".
  // The null test comes first because the second test dereferences the pointer.
  add(registerFunction(
      aclWatcher, "doCreateStatus", [](AclWatcher* w, const Zel::PtrConst<Acl::AclConfig>& acl) {
        // Its own caller only passes an ACL with a current configuration.
        if (!acl || !acl->currCfg()) {
          Zel::throwNullArgument("acl", "Vantor::AclConfigSm::ZelAclConfig::doCreateStatus");
        }
        w->doCreateStatus(acl);
      }));
  add(registerFunction(aclWatcher, "handleCounterVersion",
                       [](AclWatcher* w) { w->handleCounterVersion(); }));
  // The caller must choose the variant that fits the machine's mode, since neither wrapper checks
  // it: this one ends in the per-VRF apply calls, handleGlobalAclUpdate in the global ones. The
  // ACL watcher's own doClose picks between the delete variants by perVrfMode().
  add(registerFunction(
      aclWatcher, "handleAclUpdate",
      [](AclWatcher* w, const Zel::Ptr<Iptables>& iptables, const Zel::Name& aclName) {
        needProgrammer(iptables, "handleAclUpdate");
        w->handleAclUpdate(iptables, aclName);
      }));
  add(registerFunction(
      aclWatcher, "handleGlobalAclUpdate",
      [](AclWatcher* w, const Zel::Ptr<Iptables>& iptables, const Zel::Name& aclName) {
        needProgrammer(iptables, "handleGlobalAclUpdate");
        w->handleGlobalAclUpdate(iptables, aclName);
      }));
  // wasCpAcl has to come from the caller: by the time this runs in doClose, the interface bindings
  // are already gone and the status may be too. True re-applies the programmer's rule set at once.
  // False does so only for a bound egress ACL, and otherwise rebuilds the services if an installed
  // one used the ACL.
  add(registerFunction(aclWatcher, "handleAclDelete",
                       [](AclWatcher* w, const Zel::Ptr<Iptables>& iptables,
                          const Zel::Name& aclName, bool wasCpAcl) {
                         needProgrammer(iptables, "handleAclDelete");
                         w->handleAclDelete(iptables, aclName, wasCpAcl);
                       }));
  // Takes no wasCpAcl, because global mode compares the name with the control-plane ACL recorded
  // as installed for the VRF. An ACL used both by a service and as that control-plane ACL triggers
  // two applies, services first.
  add(registerFunction(
      aclWatcher, "handleGlobalAclDelete",
      [](AclWatcher* w, const Zel::Ptr<Iptables>& iptables, const Zel::Name& aclName) {
        needProgrammer(iptables, "handleGlobalAclDelete");
        w->handleGlobalAclDelete(iptables, aclName);
      }));
  // Deletes the ACL's status entry and re-applies the programmers even though the watcher remains
  // in place. Without an owner it does nothing.
  add(registerFunction(aclWatcher, "doClose", [](AclWatcher* w) { w->doClose(); }));
  add(registerFunction(aclWatcher, "aclConfigSmIs",
                       [](AclWatcher* w, AclConfigSm* sm) { w->ownerIs(sm); }));

  // The per-direction watcher's re-application of one interface's VRF.
  using IntfWatcher = AclConfigSm::ZelAclIntfConfig;
  add(Zel::registerTypeName("Vantor::AclConfigSm::ZelAclIntfConfig"));
  // The direction comes from the caller and is not read from the watched object. The handler
  // asserts that the watcher is initialized before it looks at the direction; an inbound direction
  // then returns without applying anything.
  add(registerFunction("Vantor::AclConfigSm::ZelAclIntfConfig", "handleIntf",
                       [](IntfWatcher* w, const Mivo::IntfId& intfId, Acl::AclDirection direction) {
                         w->handleIntf(intfId, direction);
                       }));
  add(registerFunction("Vantor::AclConfigSm::ZelAclIntfConfig", "aclConfigSmIs",
                       [](IntfWatcher* w, AclConfigSm* sm) { w->ownerIs(sm); }));

  // The pool's generated operations.
  add(registerFunction(type, "freeCpAclMarkEnq",
                       [](AclConfigSm* sm, uint32_t mark) { sm->freeCpAclMarkEnq(mark); }));
  add(registerFunction(type, "freeCpAclMarkDeq",
                       [](AclConfigSm* sm) { return sm->freeCpAclMarkDeq(); }));
  // The index selects a queue slot and the mark is the value stored there, the same pairing that
  // the freeCpAclMark attribute shows. The used-mark operations below are keyed by the mark
  // itself, so the two kinds of argument must not be swapped.
  add(registerFunction(type, "freeCpAclMarkIs",
                       [](AclConfigSm* sm, const Marker& index, uint32_t mark) {
                         sm->markPool().freeCpAclMarkIs(index, mark);
                       }));
  add(registerFunction(type, "freeCpAclMarkDel", [](AclConfigSm* sm, const Marker& index) {
    return sm->markPool().freeCpAclMarkDel(index);
  }));
  add(registerFunction(type, "freeCpAclMarkDelAll",
                       [](AclConfigSm* sm) { sm->markPool().freeCpAclMarkDelAll(); }));
  // Passing false stores a cleared flag and keeps the entry; usedCpAclMarkDel is the operation for
  // taking the entry out.
  add(registerFunction(type, "usedCpAclMarkIs", [](AclConfigSm* sm, uint32_t mark, bool used) {
    sm->markPool().usedCpAclMarkIs(mark, used);
  }));
  add(registerFunction(type, "usedCpAclMarkDel", [](AclConfigSm* sm, uint32_t mark) {
    return sm->markPool().usedCpAclMarkDel(mark);
  }));
  add(registerFunction(type, "usedCpAclMarkDelAll",
                       [](AclConfigSm* sm) { sm->markPool().usedCpAclMarkDelAll(); }));
}

}  // namespace Vantor

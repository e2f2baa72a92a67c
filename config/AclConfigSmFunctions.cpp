#include "config/AclConfigSmFunctions.h"

#include <string>

#include "config/AclConfigSm.h"
#include "config/AclConfigSmWatchers.h"

namespace Vantor {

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

Zel::Ptr<Interface::DeviceIntfStatusDir::NotifieeConst> AclConfigSm::newDeviceIntfStatusDir(
    const Zel::Ptr<Interface::DeviceIntfStatusDir>& dir) {
  return newActiveWatcher<ZelDeviceIntfStatusDir>(dir, this);
}

// The watcher collections and `initialized` by name; the pool: the used
// marks as (mark, flag) members, the queue as (slot, mark) members, head
// first.
void AclConfigSm::zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs) {
  attrs.push_back(Zel::watcherMapAttr<AclConfigSm, &AclConfigSm::aclConfig_>("aclConfig"));
  attrs.push_back(
      Zel::watcherMapAttr<AclConfigSm, &AclConfigSm::serviceAclVrfConfig_>("serviceAclVrfConfig"));
  attrs.push_back(Zel::watcherMapAttr<AclConfigSm, &AclConfigSm::aclIntfConfig_>("aclIntfConfig"));
  attrs.push_back({"usedCpAclMark", nullptr, nullptr,
                   [](const Zel::Notifier* o, const Zel::AttrVisitor& visit) {
                     const auto* sm = static_cast<const AclConfigSm*>(o);
                     for (const auto& [mark, used] : sm->markPool().usedCpAclMarkMap()) {
                       const Zel::String8 value = Zel::valueToStrep(used);
                       visit({Zel::valueToStrep(mark), nullptr, &value});
                     }
                   }});
  attrs.push_back({"freeCpAclMark", nullptr, nullptr,
                   [](const Zel::Notifier* o, const Zel::AttrVisitor& visit) {
                     const auto& queue =
                         static_cast<const AclConfigSm*>(o)->markPool().freeCpAclMarkQueue();
                     for (auto it = queue.begin(); it != queue.end(); ++it) {
                       const Zel::String8 value = Zel::valueToStrep(*it);
                       visit({Zel::valueToStrep(it.index()), nullptr, &value});
                     }
                   }});
  attrs.push_back(
      Zel::scalarAttr<AclConfigSm, &AclConfigSm::initialized, &AclConfigSm::initializedIs>(
          "initialized"));
}

void registerAclConfigSmFunctions(const std::function<void(Zel::LoadRegistration&&)>& add) {
  const char* type = AclConfigSm::zelTypeName;
  using Zel::registerFunction;
  add(registerFunction(type, "updateIntfMark",
                       [](AclConfigSm* sm, const Mivo::IntfId& intfId, uint32_t mark) {
                         sm->updateIntfMark(intfId, mark);
                       }));
  add(registerFunction(
      type, "updateCpAcl",
      [](AclConfigSm* sm, const Mivo::IntfId& intfId, const Zel::Name& aclName,
         const Acl::IntfMark& intfMark) { return sm->updateCpAcl(intfId, aclName, intfMark); }));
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
  const char* vrfWatcher = "Vantor::AclConfigSm::ZelServiceAclVrfConfig";
  add(Zel::registerTypeName(vrfWatcher));
  add(registerFunction(vrfWatcher, "newServiceAclConfig",
                       [](VrfWatcher* w, const Zel::Ptr<Acl::ServiceAclConfig>& service) {
                         return w->newServiceAclConfig(service);
                       }));

  // The pool's generated operations.
  add(registerFunction(type, "freeCpAclMarkEnq",
                       [](AclConfigSm* sm, uint32_t mark) { sm->freeCpAclMarkEnq(mark); }));
  add(registerFunction(type, "freeCpAclMarkDeq",
                       [](AclConfigSm* sm) { return sm->freeCpAclMarkDeq(); }));
  add(registerFunction(type, "freeCpAclMarkIs",
                       [](AclConfigSm* sm, const Marker& index, uint32_t mark) {
                         sm->markPool().freeCpAclMarkIs(index, mark);
                       }));
  add(registerFunction(type, "freeCpAclMarkDel", [](AclConfigSm* sm, const Marker& index) {
    return sm->markPool().freeCpAclMarkDel(index);
  }));
  add(registerFunction(type, "freeCpAclMarkDelAll",
                       [](AclConfigSm* sm) { sm->markPool().freeCpAclMarkDelAll(); }));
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

#pragma once
// The per-member watchers of the ACL configuration state machine, seen only
// by its sources.
//
// ZelAclConfig (one per ACL): a changed current configuration writes the
// ACL's status and re-applies what uses the ACL in every VRF
// (handleCurrCfg); a new counter request time polls the VRFs whose chains
// carry the ACL (handleCounterVersion); its close (the deletion mark, set
// when the ACL leaves the configuration) removes the status, unbinds the
// ACL's control-plane interfaces and re-applies (doClose). Re-pointed at a
// new entity of the same name it runs handleCurrCfg, then
// handleCounterVersion, and no close.
//
// ZelAclIntfConfig (one per direction): a changed binding of one interface
// re-applies that interface's VRF when the direction is egress.
//
// ZelServiceAclVrfConfig (one per VRF's service ACLs) keeps one
// ZelServiceAclConfig per service; a change of a service's port, source
// port, ACL name or default action, a re-pointing (four times) and a close
// each have the VRF's programmer rebuild that one service.

#include <vector>

#include "config/AclConfigSm.h"
#include "zel/TypeRegistry.h"

namespace Vantor {

// A new watcher W of object for owner, its notifications on.
template <class W, class T, class Owner>
Zel::Ptr<W> newActiveWatcher(const Zel::Ptr<T>& object, Owner* owner) {
  Zel::Ptr<W> w = Zel::make<W>(object, owner);
  w->hasNotificationActiveIs(true);
  return w;
}

// The same, filed under key in the owner's watchers (a watcher there before
// is replaced).
template <class W, class Map, class Key, class T, class Owner>
Zel::Ptr<W> newFiledWatcher(Map& watchers, const Key& key, const Zel::Ptr<T>& object,
                            Owner* owner) {
  Zel::Ptr<W> w = newActiveWatcher<W>(object, owner);
  watchers.insert_or_assign(key, w);
  return w;
}

class AclConfigSm::ZelAclConfig : public Zel::Watcher<Acl::AclConfig, AclConfigSm> {
 public:
  ZelAclConfig(const Zel::Ptr<Acl::AclConfig>& acl, AclConfigSm* sm);
  ~ZelAclConfig() override;

  Zel::Name name() const { return name_; }
  Zel::String8 fwkKey() const override { return name_; }
  bool initialized() const { return initialized_; }
  void initializedIs(bool initialized) { initialized_ = initialized; }

  void onCurrCfg() override;
  void onCounterUpdateRequestTime() override;
  void zelDoZombieReactors(bool mark) override;

  void handleInitialized();
  // The status writer (AclConfigSmStatus.cpp).
  void handleCurrCfg();
  void doCreateStatus(const Zel::PtrConst<Acl::AclConfig>& acl);
  void handleCounterVersion();
  // The re-applications (AclConfigSmReapply.cpp).
  void handleAclUpdate(const Zel::Ptr<Iptables>& iptables, const Zel::Name& aclName);
  void handleGlobalAclUpdate(const Zel::Ptr<Iptables>& iptables, const Zel::Name& aclName);
  void handleAclDelete(const Zel::Ptr<Iptables>& iptables, const Zel::Name& aclName, bool wasCpAcl);
  void handleGlobalAclDelete(const Zel::Ptr<Iptables>& iptables, const Zel::Name& aclName);
  void doClose();

 protected:
  void onNotifierIs() override;

 private:
  // The close hook the deletion mark runs.
  void zel_handleAclConfig() { doClose(); }

  const Zel::Name name_;
  bool initialized_ = false;
};

class AclConfigSm::ZelAclIntfConfig : public Zel::Watcher<Acl::AclIntf, AclConfigSm> {
 public:
  ZelAclIntfConfig(const Zel::Ptr<Acl::AclIntf>& aclIntf, AclConfigSm* sm);

  bool initialized() const { return initialized_; }
  void initializedIs(bool initialized) { initialized_ = initialized; }

  void onIntf(const Mivo::IntfId& intfId) override;

  void handleInitialized();
  void handleIntf(const Mivo::IntfId& intfId, Acl::AclDirection direction);

 private:
  bool initialized_ = false;
};

class AclConfigSm::ZelServiceAclVrfConfig
    : public Zel::Watcher<Acl::ServiceAclVrfConfig, AclConfigSm> {
 public:
  class ZelServiceAclConfig;
  static constexpr const char* zelTypeName = "Vantor::AclConfigSm::ZelServiceAclVrfConfig";
  // The owner and the per-service watchers, walked by name.
  static const std::vector<Zel::WatcherAttrAccess>& zelAttrAccess();

  ZelServiceAclVrfConfig(const Zel::Ptr<Acl::ServiceAclVrfConfig>& vrfConfig, AclConfigSm* sm);
  ~ZelServiceAclVrfConfig() override;

  // The VRF of the watched configuration; empty when it watches none.
  L3::VrfName vrfName() const;
  size_t serviceAclConfigSize() const { return serviceAclConfig_.size(); }
  // The service's watcher, or null.
  Zel::Ptr<ZelServiceAclConfig> zelServiceAclConfig(const Zel::Name& name) const;
  void serviceAclConfigIs(const Zel::Ptr<Acl::ServiceAclConfig>& service);
  // A new per-service watcher, switched on and filed under the service's name.
  Zel::Ptr<ZelServiceAclConfig> newServiceAclConfig(const Zel::Ptr<Acl::ServiceAclConfig>& service);
  Zel::Ptr<Acl::ServiceAclConfig> serviceAclConfigDel(const Zel::Name& name);
  void serviceAclConfigDelAll();
  void doSyncServices();

  void onService(const Zel::Name& name) override;
  void onServicezelImmediate() override;
  void hasNotificationActiveIs(bool on) override;
  void zelDoZombieReactors(bool mark) override;

 protected:
  void onNotifierIs() override { doSyncServices(); }

 private:
  Zel::HashMap<Zel::Name, Zel::Ptr<ZelServiceAclConfig>> serviceAclConfig_;
};

class AclConfigSm::ZelServiceAclVrfConfig::ZelServiceAclConfig
    : public Zel::Watcher<Acl::ServiceAclConfig, ZelServiceAclVrfConfig> {
 public:
  ZelServiceAclConfig(const Zel::Ptr<Acl::ServiceAclConfig>& service,
                      ZelServiceAclVrfConfig* owner);
  ~ZelServiceAclConfig() override;

  Zel::Name name() const { return name_; }
  Zel::String8 fwkKey() const override { return name_; }

  void onPort() override;
  void onSport() override;
  void onAclName() override;
  void onDefaultAction() override;
  void zelDoZombieReactors(bool mark) override;

  void handlePort();
  void handleSport();
  void handleServiceAclName();
  void handleDefaultAction();
  void doClose();
  void applyServiceAcl();

 protected:
  void onNotifierIs() override;

 private:
  const Zel::Name name_;
};

}  // namespace Vantor

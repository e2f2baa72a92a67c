#pragma once
// The ACL configuration state machine of one ACL type.
//
// Follows the family's ACLs, interface bindings, control-plane bindings and
// service ACLs, writes each ACL's status, hands out control-plane marks and
// tells the programmers of each VRF what to re-apply. This is its frame: the
// inputs it is made from, the agent's keyed creator and the notification
// switches; its reactions arrive with the configuration-tracking work.

#include "acl/AclType.h"
#include "zel/Ptr.h"

namespace Acl {
class Config;
class AclTypeConfig;
class IntfTypeConfig;
class CpAclTypeConfig;
class AclTypeStatus;
class CpAclTypeStatus;
}  // namespace Acl
namespace Interface {
class DeviceIntfStatusDir;
}

namespace Vantor {

class AgentServices;

class AclConfigSm : public Zel::PtrInterface {
 public:
  static Zel::Ptr<AclConfigSm> AclConfigSmIs(
      const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::AclTypeConfig>& ipConfig,
      const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
      const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
      const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
      const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus,
      const Zel::Ptr<Interface::DeviceIntfStatusDir>& deviceIntfStatusDir, Acl::AclType aclType,
      AgentServices* agent);
  // The agent's keyed creator (the type is the key).
  static Zel::Ptr<AclConfigSm> zelCreate(
      Acl::AclType aclType, const Zel::Ptr<Acl::Config>& config,
      const Zel::Ptr<Acl::AclTypeConfig>& ipConfig,
      const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
      const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
      const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
      const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus,
      const Zel::Ptr<Interface::DeviceIntfStatusDir>& deviceIntfStatusDir, AgentServices* agent);
  // Name-in-use at the first input that is not the very object held.
  void zelCheckCtorArgs(const Zel::Ptr<Acl::Config>& config,
                        const Zel::Ptr<Acl::AclTypeConfig>& ipConfig,
                        const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
                        const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
                        const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
                        const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus,
                        const Zel::Ptr<Interface::DeviceIntfStatusDir>& deviceIntfStatusDir,
                        AgentServices* agent) const;
  ~AclConfigSm() override;

  static constexpr const char* zelTypeName = "Vantor::AclConfigSm";
  const char* fwkType() const { return zelTypeName; }
  Acl::AclType aclType() const { return aclType_; }
  AgentServices* agent() const { return agent_; }
  bool hasNotificationActive() const { return notificationActive_; }
  void hasNotificationActiveIs(bool on) { notificationActive_ = on; }
  bool zombie() const { return zombie_; }
  void zelDoZombieReactors(bool mark) { zombie_ = mark; }

 private:
  AclConfigSm() = default;
  Zel::Ptr<Acl::Config> config_;
  Zel::Ptr<Acl::AclTypeConfig> ipConfig_;
  Zel::Ptr<Acl::IntfTypeConfig> intfConfig_;
  Zel::Ptr<Acl::CpAclTypeConfig> cpConfig_;
  Zel::Ptr<Acl::AclTypeStatus> aclTypeStatus_;
  Zel::Ptr<Acl::CpAclTypeStatus> cpStatus_;
  Zel::Ptr<Interface::DeviceIntfStatusDir> deviceIntfStatusDir_;
  Acl::AclType aclType_ = Acl::AclType::ip;
  AgentServices* agent_ = nullptr;
  bool notificationActive_ = false;
  bool zombie_ = false;
};

// The exported factory: the same as AclConfigSmIs.
Zel::Ptr<AclConfigSm> aclConfigSmFactory(
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::AclTypeConfig>& ipConfig,
    const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig, const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
    const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
    const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus,
    const Zel::Ptr<Interface::DeviceIntfStatusDir>& deviceIntfStatusDir, Acl::AclType aclType,
    AgentServices* agent);

}  // namespace Vantor

#pragma once
// A packet logger for the devices of one packet-access collection.
//
// This is its frame: the inputs it is made from, the agent's creator and the
// NFLOG switch (`netlinkFdEnabledIs`), which the agent turns on for the
// egress logger only; receiving and logging arrive with the logging work.

#include "zel/Ptr.h"

namespace Acl {
class Config;
class IntfConfig;
}  // namespace Acl
namespace Interface {
class EthDevPamCollection;
}

namespace Vantor {

class DpAclLoggingPamSm : public Zel::PtrInterface {
 public:
  static Zel::Ptr<DpAclLoggingPamSm> DpAclLoggingPamSmIs(
      const Zel::Ptr<Interface::EthDevPamCollection>& pamCollection,
      const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::IntfConfig>& intfConfig);
  static Zel::Ptr<DpAclLoggingPamSm> zelCreate(
      const Zel::Ptr<Interface::EthDevPamCollection>& pamCollection,
      const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::IntfConfig>& intfConfig) {
    return DpAclLoggingPamSmIs(pamCollection, config, intfConfig);
  }
  bool zelSameInputs(const Zel::Ptr<Interface::EthDevPamCollection>& pamCollection,
                     const Zel::Ptr<Acl::Config>& config,
                     const Zel::Ptr<Acl::IntfConfig>& intfConfig) const;
  ~DpAclLoggingPamSm() override;

  static constexpr const char* zelTypeName = "Vantor::DpAclLoggingPamSm";
  const char* fwkType() const { return zelTypeName; }
  void hasNotificationActiveIs(bool on) { notificationActive_ = on; }
  bool hasNotificationActive() const { return notificationActive_; }
  void zelDoZombieReactors(bool mark) { zombie_ = mark; }

  bool netlinkFdEnabled() const { return netlinkFdEnabled_; }
  void netlinkFdEnabledIs(bool enabled) { netlinkFdEnabled_ = enabled; }

 private:
  DpAclLoggingPamSm() = default;
  Zel::Ptr<Interface::EthDevPamCollection> pamCollection_;
  Zel::Ptr<Acl::Config> config_;
  Zel::Ptr<Acl::IntfConfig> intfConfig_;
  bool netlinkFdEnabled_ = false;
  bool notificationActive_ = false;
  bool zombie_ = false;
};

// The exported factory: the same as DpAclLoggingPamSmIs.
Zel::Ptr<DpAclLoggingPamSm> dpAclLoggingPamSmFactory(
    const Zel::Ptr<Interface::EthDevPamCollection>& pamCollection,
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::IntfConfig>& intfConfig);

}  // namespace Vantor

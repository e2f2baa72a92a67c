#pragma once
// The logging-desired tracker.
//
// Keeps each packet-access desired-interface directory equal to the
// interfaces that have an ACL bound in that direction. This is its frame:
// the inputs it is made from and the agent's creator; the tracking arrives
// with the logging work.

#include "zel/Ptr.h"

namespace Acl {
class IntfConfig;
}
namespace Interface {
class PamDesiredIntfDir;
}

namespace Vantor {

class DpAclLoggingDesiredSm : public Zel::PtrInterface {
 public:
  static Zel::Ptr<DpAclLoggingDesiredSm> DpAclLoggingDesiredSmIs(
      const Zel::Ptr<Acl::IntfConfig>& intfConfig,
      const Zel::Ptr<Interface::PamDesiredIntfDir>& desiredIngressIntfDir,
      const Zel::Ptr<Interface::PamDesiredIntfDir>& desiredEgressIntfDir);
  static Zel::Ptr<DpAclLoggingDesiredSm> zelCreate(
      const Zel::Ptr<Acl::IntfConfig>& intfConfig,
      const Zel::Ptr<Interface::PamDesiredIntfDir>& ingress,
      const Zel::Ptr<Interface::PamDesiredIntfDir>& egress) {
    return DpAclLoggingDesiredSmIs(intfConfig, ingress, egress);
  }
  bool zelSameInputs(const Zel::Ptr<Acl::IntfConfig>& intfConfig,
                     const Zel::Ptr<Interface::PamDesiredIntfDir>& ingress,
                     const Zel::Ptr<Interface::PamDesiredIntfDir>& egress) const;
  ~DpAclLoggingDesiredSm() override;

  static constexpr const char* zelTypeName = "Vantor::DpAclLoggingDesiredSm";
  const char* fwkType() const { return zelTypeName; }
  void hasNotificationActiveIs(bool on) { notificationActive_ = on; }
  bool hasNotificationActive() const { return notificationActive_; }
  void zelDoZombieReactors(bool mark) { zombie_ = mark; }

 private:
  DpAclLoggingDesiredSm() = default;
  Zel::Ptr<Acl::IntfConfig> intfConfig_;
  Zel::Ptr<Interface::PamDesiredIntfDir> desiredIngressIntfDir_;
  Zel::Ptr<Interface::PamDesiredIntfDir> desiredEgressIntfDir_;
  bool notificationActive_ = false;
  bool zombie_ = false;
};

// The exported factory: the same as DpAclLoggingDesiredSmIs.
Zel::Ptr<DpAclLoggingDesiredSm> dpAclLoggingDesiredSmFactory(
    const Zel::Ptr<Acl::IntfConfig>& intfConfig,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& desiredIngressIntfDir,
    const Zel::Ptr<Interface::PamDesiredIntfDir>& desiredEgressIntfDir);

}  // namespace Vantor

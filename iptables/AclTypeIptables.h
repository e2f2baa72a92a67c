#pragma once
// The packet-filter programmers of one ACL type, one per VRF, keyed by the
// programmer's VRF name (that of its record of kernel rule positions).
//
// The agent keeps one per type; its per-type start-up makes the default
// VRF's programmer, the VRF watcher those of other VRFs. A member is made
// only through iptablesIs; removing one writes nothing to the kernel.

#include "acl/AclType.h"
#include "iptables/Iptables.h"
#include "l3/VrfName.h"
#include "zel/HashMap.h"
#include "zel/Notifier.h"

namespace Zel {

// How the keyed collection makes and compares a programmer: made from its
// inputs (the key is its record's VRF); for an existing one the inputs are
// compared by identity in the order of the parameters: a difference in
// config .. cpStatus raises name-in-use; otherwise loggingOn is stored, and
// then a difference in aclType, apftRules or agent raises name-in-use.
template <>
struct MemberTraits<Vantor::Iptables> {
  template <class... A>
  static Ptr<Vantor::Iptables> create(const L3::VrfName&, const A&... args) {
    return make<Vantor::Iptables>(args...);
  }
  static void checkInputs(
      Vantor::Iptables& existing, const Ptr<Acl::AclTypeConfig>& config,
      const Ptr<Acl::IntfTypeConfig>& intfConfig, const Ptr<Ip::VrfStatusLocal>& vrfStatusLocal,
      const Ptr<Vantor::IpAclCpStatus>& ipAclCpStatus, const Ptr<Ip::Status>& ipStatus,
      const Ptr<Acl::CpAclTypeConfig>& cpConfig, const Ptr<Acl::CpAclTypeStatus>& cpStatus,
      bool loggingOn, Acl::AclType aclType, const Ptr<Acl::AclPluginFilterTableRules>& apftRules,
      Vantor::AgentServices* agent);
  // A programmer has no notification switch of its own.
  static void notificationActiveIs(Vantor::Iptables&, bool) {}
};

}  // namespace Zel

namespace Vantor {

#define VANTOR_ACLTYPEIPTABLES_ATTRS(X)  \
  X(KEY, aclType, AclType, Acl::AclType) \
  X(KEYEDSM, iptables, Iptables, L3::VrfName, Vantor::Iptables)

class AclTypeIptables : public Zel::Notifier {
  ZEL_MODEL_CLASS(AclTypeIptables, Zel::Notifier, "Vantor::AclTypeIptables",
                  VANTOR_ACLTYPEIPTABLES_ATTRS)
  explicit AclTypeIptables(Acl::AclType aclType) { aclType_ = aclType; }
  ~AclTypeIptables() override;
  // Made by the agent's keyed member.
  static Zel::Ptr<AclTypeIptables> zelCreate(Acl::AclType aclType) {
    return Zel::make<AclTypeIptables>(aclType);
  }

  // The programmer of ipAclCpStatus's VRF, made (and so writing the VRF's
  // first rule set) when there is none; an existing one is checked as
  // Zel::MemberTraits<Iptables> says.
  Zel::Ptr<Iptables> iptablesIs(
      const Zel::Ptr<Acl::AclTypeConfig>& config, const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
      const Zel::Ptr<Ip::VrfStatusLocal>& vrfStatusLocal,
      const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus, const Zel::Ptr<Ip::Status>& ipStatus,
      const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
      const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus, bool loggingOn, Acl::AclType aclType,
      const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules, AgentServices* agent);
};

}  // namespace Vantor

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

namespace Vantor {

#define VANTOR_ACLTYPEIPTABLES_ATTRS(X) X(KEY, aclType, AclType, Acl::AclType)

class AclTypeIptables : public Zel::Notifier {
  ZEL_MODEL_CLASS(AclTypeIptables, Zel::Notifier, "Vantor::AclTypeIptables",
                  VANTOR_ACLTYPEIPTABLES_ATTRS)
  using IptablesMap = Zel::HashMap<L3::VrfName, Zel::Ptr<Iptables>>;

  explicit AclTypeIptables(Acl::AclType aclType) { aclType_ = aclType; }
  ~AclTypeIptables() override;
  // Made by the agent's keyed member.
  static Zel::Ptr<AclTypeIptables> zelCreate(Acl::AclType aclType) {
    return Zel::make<AclTypeIptables>(aclType);
  }

  // The programmer of ipAclCpStatus's VRF, made (and so writing the VRF's
  // first rule set) when there is none. For an existing one the values are
  // compared by identity in the order of the parameters: a difference in
  // config .. cpStatus raises name-in-use; otherwise loggingOn is stored,
  // and then a difference in aclType, apftRules or agent raises name-in-use.
  Zel::Ptr<Iptables> iptablesIs(const Zel::Ptr<Acl::AclTypeConfig>& config,
                                const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
                                const Zel::Ptr<Ip::VrfStatusLocal>& vrfStatusLocal,
                                const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus,
                                const Zel::Ptr<Ip::Status>& ipStatus,
                                const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
                                const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus, bool loggingOn,
                                Acl::AclType aclType,
                                const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
                                AgentServices* agent);
  // Constructs a programmer and adds it; used by iptablesIs.
  Zel::Ptr<Iptables> newIptables(const Zel::Ptr<Acl::AclTypeConfig>& config,
                                 const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
                                 const Zel::Ptr<Ip::VrfStatusLocal>& vrfStatusLocal,
                                 const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus,
                                 const Zel::Ptr<Ip::Status>& ipStatus,
                                 const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
                                 const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus, bool loggingOn,
                                 Acl::AclType aclType,
                                 const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
                                 AgentServices* agent);

  Zel::Ptr<Iptables> iptables(const L3::VrfName& vrfName) const;
  // Removes the VRF's programmer and returns it (null when there is none).
  Zel::Ptr<Iptables> iptablesDel(const L3::VrfName& vrfName);
  void iptablesDelAll();
  const IptablesMap& iptablesMap() const { return iptables_; }
  size_t iptablesSize() const { return iptables_.size(); }

 private:
  IptablesMap iptables_;
};

}  // namespace Vantor

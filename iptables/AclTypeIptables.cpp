#include "iptables/AclTypeIptables.h"

#include "model/ConstructorInputs.h"
#include "zel/TextForm.h"

namespace Vantor {

AclTypeIptables::~AclTypeIptables() { iptablesDelAll(); }

Zel::Ptr<Iptables> AclTypeIptables::iptablesIs(
    const Zel::Ptr<Acl::AclTypeConfig>& config, const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
    const Zel::Ptr<Ip::VrfStatusLocal>& vrfStatusLocal,
    const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus, const Zel::Ptr<Ip::Status>& ipStatus,
    const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
    const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus, bool loggingOn, Acl::AclType aclType,
    const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules, AgentServices* agent) {
  if (!ipAclCpStatus) Zel::throwNullArgument("ipAclCpStatus", "Vantor::AclTypeIptables::iptables");
  const Zel::Ptr<Iptables> existing = iptables(ipAclCpStatus->vrfName());
  if (!existing) {
    return newIptables(config, intfConfig, vrfStatusLocal, ipAclCpStatus, ipStatus, cpConfig,
                       cpStatus, loggingOn, aclType, apftRules, agent);
  }
  checkSameInputs({{"config", config.ptr(), existing->config().ptr()},
                   {"intfConfig", intfConfig.ptr(), existing->intfConfig().ptr()},
                   {"vrfStatusLocal", vrfStatusLocal.ptr(), existing->vrfStatusLocal().ptr()},
                   {"ipAclCpStatus", ipAclCpStatus.ptr(), existing->ipAclCpStatus().ptr()},
                   {"ipStatus", ipStatus.ptr(), existing->ipStatus().ptr()},
                   {"cpConfig", cpConfig.ptr(), existing->cpConfig().ptr()},
                   {"cpStatus", cpStatus.ptr(), existing->cpStatus().ptr()}});
  // The logging switch is taken over before the remaining comparisons.
  existing->loggingOnIs(loggingOn);
  if (aclType != existing->aclType()) {
    Zel::throwNameInUseException(Zel::nameInUseText("aclType", Zel::valueToStrep(aclType),
                                                    Zel::valueToStrep(existing->aclType())));
  }
  checkSameInputs({{"apftRules", apftRules.ptr(), existing->apftRules().ptr()},
                   {"agent", agent, existing->agent()}});
  return existing;
}

Zel::Ptr<Iptables> AclTypeIptables::newIptables(
    const Zel::Ptr<Acl::AclTypeConfig>& config, const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
    const Zel::Ptr<Ip::VrfStatusLocal>& vrfStatusLocal,
    const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus, const Zel::Ptr<Ip::Status>& ipStatus,
    const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
    const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus, bool loggingOn, Acl::AclType aclType,
    const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules, AgentServices* agent) {
  Zel::Ptr<Iptables> programmer =
      Zel::make<Iptables>(config, intfConfig, vrfStatusLocal, ipAclCpStatus, ipStatus, cpConfig,
                          cpStatus, loggingOn, aclType, apftRules, agent);
  iptables_.insert_or_assign(programmer->vrfName(), programmer);
  return programmer;
}

Zel::Ptr<Iptables> AclTypeIptables::iptables(const L3::VrfName& vrfName) const {
  const Zel::Ptr<Iptables>* member = iptables_.lookup(vrfName);
  return member ? *member : Zel::Ptr<Iptables>();
}

Zel::Ptr<Iptables> AclTypeIptables::iptablesDel(const L3::VrfName& vrfName) {
  auto removed = iptables_.erase(vrfName);
  return removed ? std::move(*removed) : Zel::Ptr<Iptables>();
}

void AclTypeIptables::iptablesDelAll() {
  for (auto it = iptables_.begin(); it != iptables_.end();) {
    const L3::VrfName vrfName = it->first;
    ++it;
    iptablesDel(vrfName);
  }
}

}  // namespace Vantor

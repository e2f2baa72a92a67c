#include "iptables/AclTypeIptables.h"

#include "zel/StateMachine.h"

namespace Zel {

void MemberTraits<Vantor::Iptables>::checkInputs(
    Vantor::Iptables& existing, const Ptr<Acl::AclTypeConfig>& config,
    const Ptr<Acl::IntfTypeConfig>& intfConfig, const Ptr<Ip::VrfStatusLocal>& vrfStatusLocal,
    const Ptr<Vantor::IpAclCpStatus>& ipAclCpStatus, const Ptr<Ip::Status>& ipStatus,
    const Ptr<Acl::CpAclTypeConfig>& cpConfig, const Ptr<Acl::CpAclTypeStatus>& cpStatus,
    bool loggingOn, Acl::AclType aclType, const Ptr<Acl::AclPluginFilterTableRules>& apftRules,
    Vantor::AgentServices* agent) {
  checkSameInput("config", config.ptr(), existing.config().ptr());
  checkSameInput("intfConfig", intfConfig.ptr(), existing.intfConfig().ptr());
  checkSameInput("vrfStatusLocal", vrfStatusLocal.ptr(), existing.vrfStatusLocal().ptr());
  checkSameInput("ipAclCpStatus", ipAclCpStatus.ptr(), existing.ipAclCpStatus().ptr());
  checkSameInput("ipStatus", ipStatus.ptr(), existing.ipStatus().ptr());
  checkSameInput("cpConfig", cpConfig.ptr(), existing.cpConfig().ptr());
  checkSameInput("cpStatus", cpStatus.ptr(), existing.cpStatus().ptr());
  // The logging switch is taken over before the remaining comparisons.
  existing.loggingOnIs(loggingOn);
  checkSameValue("aclType", aclType, existing.aclType());
  checkSameInput("apftRules", apftRules.ptr(), existing.apftRules().ptr());
  checkSameInput("agent", agent, existing.agent());
}

}  // namespace Zel

namespace Vantor {

AclTypeIptables::~AclTypeIptables() { iptablesDelAll(); }

Zel::Ptr<Iptables> AclTypeIptables::iptablesIs(
    const Zel::Ptr<Acl::AclTypeConfig>& config, const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
    const Zel::Ptr<Ip::VrfStatusLocal>& vrfStatusLocal,
    const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus, const Zel::Ptr<Ip::Status>& ipStatus,
    const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig, const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus,
    bool loggingOn, Acl::AclType aclType, const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules,
    AgentServices* agent) {
  if (!ipAclCpStatus) Zel::throwNullArgument("ipAclCpStatus", "Vantor::AclTypeIptables::iptables");
  return iptablesIs(ipAclCpStatus->vrfName(), config, intfConfig, vrfStatusLocal, ipAclCpStatus,
                    ipStatus, cpConfig, cpStatus, loggingOn, aclType, apftRules, agent);
}

}  // namespace Vantor

// What loading the library sets up, once, before any agent exists: the
// model types by name (in this order), the agent's creation by type name and
// the agent's functions for access by name. The exported constants, the ACL
// log message definitions and the fixed restore-text blocks are load-time
// definitions of their own sources (iptables/).

#include "agent/Agent.h"
#include "iptables/Iptables.h"
#include "zel/TypeRegistry.h"

ZEL_REGISTER_TYPE_NAME("Vantor::DpAclLoggingPamSm::ZelIntfPam");
ZEL_REGISTER_TYPE_NAME("Vantor::Marker");
ZEL_REGISTER_TYPE_NAME("Vantor::IpAclCpData");
ZEL_REGISTER_TYPE(Vantor::IpAclCpChainStatus);
ZEL_REGISTER_TYPE(Vantor::IpAclCpStatus);
ZEL_REGISTER_TYPE(Vantor::IpAclTypeCpStatus);
ZEL_REGISTER_TYPE_NAME("Vantor::AclCpCounterPollingSm");
ZEL_REGISTER_TYPE(Vantor::AclTypeCpCounterPollingSm);
ZEL_REGISTER_TYPE_NAME("Vantor::DataSourceType");
ZEL_REGISTER_TYPE_NAME("Vantor::StatusKey");
ZEL_REGISTER_TYPE_NAME("Vantor::AclStatusDpSm");
ZEL_REGISTER_TYPE_NAME("Vantor::AclStatusAllSm");
ZEL_REGISTER_TYPE(Vantor::CpAclPluginRules);
ZEL_REGISTER_TYPE(Vantor::Iptables);
ZEL_REGISTER_TYPE(Vantor::AclTypeIptables);
ZEL_REGISTER_TYPE_NAME("Vantor::DpAclLoggingPamSm");
ZEL_REGISTER_TYPE_NAME("Vantor::DpAclLoggingDesiredSm");
ZEL_REGISTER_TYPE_NAME("Vantor::AclConfigSm");
ZEL_REGISTER_TYPE_NAME("Vantor::LoggingSm");
ZEL_REGISTER_TYPE_NAME("Vantor::SsoSm");
ZEL_REGISTER_TYPE_NAME("Vantor::VrfStatusLocalSm");
ZEL_REGISTER_TYPE_NAME("Vantor::AclPluginFilterTableSm");
ZEL_REGISTER_TYPE(Vantor::Agent);
ZEL_REGISTER_TYPE_NAME("Vantor::VrfNameList");

// The host creates the agent by its type name, as the platform's agent base.
ZEL_REGISTER_FACTORY(Vantor::Agent, [](const Zel::Name& name) -> Zel::Ptr<AgentBase::CAgent> {
  return Vantor::agentFactory(name);
});

// The exported factories of the types made by name.
ZEL_REGISTER_FACTORY(Vantor::LoggingSm, Vantor::loggingSmFactory);
ZEL_REGISTER_FACTORY(Vantor::AclPluginFilterTableSm, Vantor::aclPluginFilterTableSmFactory);

ZEL_REGISTER_FUNCTION(Vantor::Agent, "doInitAll", [](Vantor::Agent* a, Acl::AclType type) {
  a->doInitAll(type);
});
ZEL_REGISTER_FUNCTION(Vantor::Agent, "doInitActive", [](Vantor::Agent* a, Acl::AclType type) {
  a->doInitActive(type);
});
ZEL_REGISTER_FUNCTION(Vantor::Agent, "doRemoveStaleStatus",
                      [](Vantor::Agent* a, const Zel::Ptr<Acl::Config>& config,
                         const Zel::Ptr<Acl::IntfConfig>& intfConfig,
                         const Zel::Ptr<Acl::Status>& status) {
                        a->doRemoveStaleStatus(config, intfConfig, status);
                      });
ZEL_REGISTER_FUNCTION(Vantor::Agent, "handleSlave", [](Vantor::Agent* a) { a->handleSlave(); });
ZEL_REGISTER_FUNCTION(Vantor::Agent, "doInit", [](Vantor::Agent* a) { a->doInit(); });
ZEL_REGISTER_FUNCTION(Vantor::Agent, "doMountsComplete",
                      [](Vantor::Agent* a, const Zorbel::MountStatus& mountStatus,
                         const Zel::Ptr<Zorbel::EntityManager>& mountGroup) {
                        a->doMountsComplete(mountStatus, mountGroup);
                      });
ZEL_REGISTER_FUNCTION(Vantor::Agent, "doInitializePamMan",
                      [](Vantor::Agent* a) { a->doInitializePamMan(); });
ZEL_REGISTER_FUNCTION(Vantor::Agent, "pollCounters",
                      [](Vantor::Agent* a, Acl::AclType type, const L3::VrfName& vrf) {
                        a->pollCounters(type, vrf);
                      });
ZEL_REGISTER_FUNCTION(Vantor::Agent, "sendIfmarkIoctl",
                      [](Vantor::Agent* a, const Zel::String8& cmd) {
                        return a->sendIfmarkIoctl(cmd);
                      });

// The packet-filter programmer's model functions.
ZEL_REGISTER_FUNCTION(Vantor::Iptables, "doApplyAcl", [](Vantor::Iptables* p) { p->doApplyAcl(); });
ZEL_REGISTER_FUNCTION(Vantor::Iptables, "doApplyCpAcl",
                      [](Vantor::Iptables* p) { p->doApplyCpAcl(); });
ZEL_REGISTER_FUNCTION(Vantor::Iptables, "doCompileDpAcl",
                      [](Vantor::Iptables* p) { return p->doCompileDpAcl(); });
ZEL_REGISTER_FUNCTION(Vantor::Iptables, "doApplyServiceAcl",
                      [](Vantor::Iptables* p, const Zel::Name& service) {
                        p->doApplyServiceAcl(service);
                      });
ZEL_REGISTER_FUNCTION(Vantor::Iptables, "doApplyServiceAclAll",
                      [](Vantor::Iptables* p) { p->doApplyServiceAclAll(); });
ZEL_REGISTER_FUNCTION(Vantor::Iptables, "doApplyGlobalAcl",
                      [](Vantor::Iptables* p) { p->doApplyGlobalAcl(); });
ZEL_REGISTER_FUNCTION(Vantor::Iptables, "doInitialClear",
                      [](Vantor::Iptables* p) { p->doInitialClear(); });
ZEL_REGISTER_FUNCTION(Vantor::Iptables, "handleLogConfigChanged",
                      [](Vantor::Iptables* p) { p->handleLogConfigChanged(); });
ZEL_REGISTER_FUNCTION(Vantor::Iptables, "doUpdateBaseLoc",
                      [](Vantor::Iptables* p) { p->doUpdateBaseLoc(); });
ZEL_REGISTER_FUNCTION(Vantor::Iptables, "handleAclPluginRule",
                      [](Vantor::Iptables* p, const Acl::IptablesRuleKey& key) {
                        p->handleAclPluginRule(key);
                      });

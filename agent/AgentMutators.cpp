// The agent's generated members by name, for the type registry: the handle
// setters, the creators and removers of its created entities, state machines
// and keyed collections, its interface-to-VRF map and its two flags.

#include "agent/Agent.h"
#include "agent/MemberMutators.h"

namespace Vantor {

namespace {

using Add = std::function<void(Zel::LoadRegistration&&)>;
using Zel::registerFunction;
const char* const kAgent = Agent::zelTypeName;

template <class T, void (Agent::*Is)(const Zel::Ptr<T>&)>
void handle(const Add& add, const char* is) {
  add(registerFunction(kAgent, is, [](Agent* a, const Zel::Ptr<T>& v) { (a->*Is)(v); }));
}

template <class T, Zel::Ptr<T> (Agent::*Is)(const Zel::Name&), Zel::Ptr<T> (Agent::*Del)()>
void created(const Add& add, const char* is, const char* del) {
  add(registerFunction(kAgent, is, [](Agent* a, const Zel::Name& name) { return (a->*Is)(name); }));
  add(registerFunction(kAgent, del, [](Agent* a) { return (a->*Del)(); }));
}

template <class T, Zel::Ptr<T> (Agent::*Del)()>
void machineDel(const Add& add, const char* del) {
  add(registerFunction(kAgent, del, [](Agent* a) { return (a->*Del)(); }));
}

// The keyed families' removers and announcement; the creators differ.
template <class K, class V, V (Agent::*Del)(const K&), void (Agent::*DelAll)(),
          void (Agent::*Notify)(const K&)>
void keyed(const Add& add, const char* del, const char* delAll, const char* notify) {
  add(registerFunction(kAgent, del, [](Agent* a, const K& k) { return (a->*Del)(k); }));
  add(registerFunction(kAgent, delAll, [](Agent* a) { (a->*DelAll)(); }));
  add(registerFunction(kAgent, notify, [](Agent* a, const K& k) { (a->*Notify)(k); }));
}

void registerHandles(const Add& add) {
  handle<SsoSm, &Agent::ssoSmIs>(add, "ssoSmIs");
  handle<Acl::Config, &Agent::configIs>(add, "configIs");
  handle<Acl::IntfConfig, &Agent::intfConfigIs>(add, "intfConfigIs");
  handle<Zel::Dir, &Agent::statusDpIs>(add, "statusDpIs");
  handle<Acl::StatusCpLocal, &Agent::statusCpLocalIs>(add, "statusCpLocalIs");
  handle<Acl::Status, &Agent::statusIs>(add, "statusIs");
  handle<Zel::LogConfig, &Agent::logConfigIs>(add, "logConfigIs");
  handle<Interface::AllIntfStatusDir, &Agent::allIntfStatusDirIs>(add, "allIntfStatusDirIs");
  handle<Interface::AllIntfStatusLocalDir, &Agent::allIntfStatusLocalDirIs>(
      add, "allIntfStatusLocalDirIs");
  handle<Interface::EthIntfStatusDir, &Agent::ethIntfStatusDirIs>(add, "ethIntfStatusDirIs");
  handle<Ip::AllVrfStatusLocal, &Agent::allVrfStatusLocalIs>(add, "allVrfStatusLocalIs");
  handle<Ip::Status, &Agent::ipStatusIs>(add, "ipStatusIs");
  handle<KernelNetInfo::Status, &Agent::kniStatusIs>(add, "kniStatusIs");
}

void registerCreated(const Add& add) {
  created<Acl::Status, &Agent::statusCpIs, &Agent::statusCpDel>(add, "statusCpIs", "statusCpDel");
  created<Acl::AclPluginRules, &Agent::aclPluginRulesIs, &Agent::aclPluginRulesDel>(
      add, "aclPluginRulesIs", "aclPluginRulesDel");
  created<Interface::DeviceIntfStatusDir, &Agent::deviceIntfStatusDirIs,
          &Agent::deviceIntfStatusDirDel>(add, "deviceIntfStatusDirIs", "deviceIntfStatusDirDel");
  created<Interface::PamDesiredIntfDir, &Agent::desiredIngressIntfDirIs,
          &Agent::desiredIngressIntfDirDel>(add, "desiredIngressIntfDirIs",
                                            "desiredIngressIntfDirDel");
  created<Interface::PamDesiredIntfDir, &Agent::desiredEgressIntfDirIs,
          &Agent::desiredEgressIntfDirDel>(add, "desiredEgressIntfDirIs",
                                           "desiredEgressIntfDirDel");
  created<Interface::EthDevPamCollection, &Agent::pamIngressCollectionIs,
          &Agent::pamIngressCollectionDel>(add, "pamIngressCollectionIs",
                                           "pamIngressCollectionDel");
  created<Interface::EthDevPamCollection, &Agent::pamEgressCollectionIs,
          &Agent::pamEgressCollectionDel>(add, "pamEgressCollectionIs", "pamEgressCollectionDel");
}

void registerMachines(const Add& add) {
  machineDel<Interface::LagLocalDeviceIntfStatusManager, &Agent::intfStatusManagerDel>(
      add, "intfStatusManagerDel");
  machineDel<Interface::EthDevPamManager, &Agent::pamManIngressDel>(add, "pamManIngressDel");
  machineDel<Interface::EthDevPamManager, &Agent::pamManEgressDel>(add, "pamManEgressDel");
  machineDel<LoggingSm, &Agent::loggingSmDel>(add, "loggingSmDel");
  machineDel<AclStatusAllSm, &Agent::aclStatusAllSmDel>(add, "aclStatusAllSmDel");
  machineDel<VrfStatusLocalSm, &Agent::vrfStatusLocalSmDel>(add, "vrfStatusLocalSmDel");
  machineDel<DpAclLoggingDesiredSm, &Agent::dpAclLoggingDesiredSmDel>(add,
                                                                      "dpAclLoggingDesiredSmDel");
  machineDel<DpAclLoggingPamSm, &Agent::dpIngressAclLoggingPamSmDel>(add,
                                                                     "dpIngressAclLoggingPamSmDel");
  machineDel<DpAclLoggingPamSm, &Agent::dpEgressAclLoggingPamSmDel>(add,
                                                                    "dpEgressAclLoggingPamSmDel");
  // The VRF watcher's inputs are the agent's own view of itself: one from
  // outside has to be a live agent.
  add(registerFunction(kAgent, "vrfStatusLocalSmIs",
                       [](Agent* a, const Zel::Ptr<Ip::AllVrfStatusLocal>& all,
                          const Zel::Ptr<Ip::Status>& ipStatus, AgentVrfObjects* agent) {
                         if (!agent) {
                           Zel::throwNullArgument("agent", "Vantor::Agent::vrfStatusLocalSm");
                         }
                         return a->vrfStatusLocalSmIs(all, ipStatus, agent);
                       }));
}

void registerKeyed(const Add& add) {
  using Type = Acl::AclType;
  add(registerFunction(kAgent, "ipAclTypeCpStatusIs",
                       [](Agent* a, Type t) { return a->ipAclTypeCpStatusIs(t); }));
  keyed<Type, Zel::Ptr<IpAclTypeCpStatus>, &Agent::ipAclTypeCpStatusDel,
        &Agent::ipAclTypeCpStatusDelAll, &Agent::ipAclTypeCpStatusNotify>(
      add, "ipAclTypeCpStatusDel", "ipAclTypeCpStatusDelAll", "ipAclTypeCpStatusNotify");
  add(registerFunction(kAgent, "aclTypeIptablesIs",
                       [](Agent* a, Type t) { return a->aclTypeIptablesIs(t); }));
  keyed<Type, Zel::Ptr<AclTypeIptables>, &Agent::aclTypeIptablesDel, &Agent::aclTypeIptablesDelAll,
        &Agent::aclTypeIptablesNotify>(add, "aclTypeIptablesDel", "aclTypeIptablesDelAll",
                                       "aclTypeIptablesNotify");
  add(registerFunction(kAgent, "cpCounterPollingSmIs",
                       [](Agent* a, Type t) { return a->cpCounterPollingSmIs(t); }));
  keyed<Type, Zel::Ptr<AclTypeCpCounterPollingSm>, &Agent::cpCounterPollingSmDel,
        &Agent::cpCounterPollingSmDelAll, &Agent::cpCounterPollingSmNotify>(
      add, "cpCounterPollingSmDel", "cpCounterPollingSmDelAll", "cpCounterPollingSmNotify");
  keyed<Type, Zel::Ptr<AclConfigSm>, &Agent::aclConfigSmDel, &Agent::aclConfigSmDelAll,
        &Agent::aclConfigSmNotify>(add, "aclConfigSmDel", "aclConfigSmDelAll", "aclConfigSmNotify");
  keyed<Acl::FilterTableAclKey, Zel::Ptr<AclPluginFilterTableSm>, &Agent::aclPluginFilterTableSmDel,
        &Agent::aclPluginFilterTableSmDelAll, &Agent::aclPluginFilterTableSmNotify>(
      add, "aclPluginFilterTableSmDel", "aclPluginFilterTableSmDelAll",
      "aclPluginFilterTableSmNotify");
  // The two keyed machines' inputs as the agent's own start-up hands them;
  // the machines take their type from the bindings and the agent's view for
  // granted, so neither may be null from outside.
  add(registerFunction(
      kAgent, "aclConfigSmIs",
      [](Agent* a, const Zel::Ptr<Acl::Config>& config,
         const Zel::Ptr<Acl::AclTypeConfig>& ipConfig,
         const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
         const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
         const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
         const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus,
         const Zel::Ptr<Interface::DeviceIntfStatusDir>& dir, Type t, AgentVrfObjects* agent) {
        if (!intfConfig) Zel::throwNullArgument("intfConfig", "Vantor::Agent::aclConfigSm");
        if (!agent) Zel::throwNullArgument("agent", "Vantor::Agent::aclConfigSm");
        return a->aclConfigSmIs(t, config, ipConfig, intfConfig, cpConfig, aclTypeStatus, cpStatus,
                                dir, agent);
      }));
  add(registerFunction(kAgent, "aclPluginFilterTableSmIs",
                       [](Agent* a, const Acl::FilterTableAclKey& key,
                          const Zel::Ptr<Acl::AclPluginFilterTableRules>& rules,
                          const Zel::Ptr<AclTypeIptables>& typeIptables, AgentIptables* agent) {
                         if (!agent) {
                           Zel::throwNullArgument("agent", "Vantor::Agent::aclPluginFilterTableSm");
                         }
                         return a->aclPluginFilterTableSmIs(key, rules, typeIptables, agent);
                       }));
  add(registerFunction(kAgent, "ipAclIntfToVrfStatusIs",
                       [](Agent* a, const Mivo::IntfId& intf, const L3::VrfName& vrf) {
                         a->ipAclIntfToVrfStatusIs(intf, vrf);
                       }));
  keyed<Mivo::IntfId, L3::VrfName, &Agent::ipAclIntfToVrfStatusDel,
        &Agent::ipAclIntfToVrfStatusDelAll, &Agent::ipAclIntfToVrfStatusNotify>(
      add, "ipAclIntfToVrfStatusDel", "ipAclIntfToVrfStatusDelAll", "ipAclIntfToVrfStatusNotify");
  add(registerFunction(kAgent, "slaveIs", [](Agent* a, bool slave) { a->slaveIs(slave); }));
  add(registerFunction(kAgent, "isPhysicalHardwareIs",
                       [](Agent* a, bool on) { a->isPhysicalHardwareIs(on); }));
}

}  // namespace

void registerAgentMutators(const Add& add) {
  registerHandles(add);
  registerCreated(add);
  registerMachines(add);
  registerKeyed(add);
}

}  // namespace Vantor

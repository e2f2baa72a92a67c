// What loading the library sets up, once, before any agent exists, in this
// order: the 24 model types by name (with the generic attributes of those
// that have the generated glue, and of two watchers), the schema (the
// exported factories and the model functions for access by name), the
// exported text constant ACCEPT_LOCAL_MARK and the three ACL log message
// definitions. The fixed restore-text blocks and genId are constants, ready
// before any code runs.
//
// The order is fixed here, in one source, not by the order in which the build
// links sources: the namespace-scope definitions at the end of this file run
// in their written order, and zelInitVantor (the host's entry point) does the
// same steps again, each of them only the first time. Everything registered is
// undone when the library unloads, in reverse order.

#include "agent/LibraryLoad.h"

#include <utility>
#include <vector>

#include "agent/Agent.h"
#include "agent/MemberMutators.h"
#include "config/AclConfigSm.h"
#include "config/AclConfigSmFunctions.h"
#include "controlplane/AclCpCounterPollingSm.h"
#include "iptables/CpAclPluginRules.h"
#include "iptables/Iptables.h"
#include "iptables/LogHandles.h"
#include "iptables/RestoreTexts.h"
#include "logging/DpAclLoggingDesiredSm.h"
#include "logging/DpAclLoggingPamSm.h"
#include "model/IpAclCpChainStatus.h"
#include "model/IpAclCpStatus.h"
#include "status/AclStatusAllSm.h"
#include "status/AclStatusAllSmFunctions.h"
#include "status/AclStatusDpSm.h"
#include "zel/TypeRegistry.h"

namespace {

using Zel::registerFactory;
using Zel::registerFunction;

// Holds the registrations and undoes them newest first.
class Registrations {
 public:
  Registrations() = default;
  // Each held entry undoes one registration, so two holders of the same list must not exist.
  // Deleting the copies also leaves the class without implicit moves: the list stays in the object
  // that collected it.
  Registrations(const Registrations&) = delete;
  Registrations& operator=(const Registrations&) = delete;
  // Pops from the back one at a time because the standard does not fix the order in which a vector
  // destroys its elements. With A, B and C added in that order, C goes first, then B, then A, so a
  // function or factory leaves the registry before the type it belongs to.
  ~Registrations() {
    while (!held_.empty()) held_.pop_back();
  }
  // Takes the registration over: it is moved into the list, and its undoing now happens when this
  // object dies. The place in the list is the place in the undo order, so calls to add must follow
  // the wanted sequence.
  void add(Zel::LoadRegistration&& r) { held_.push_back(std::move(r)); }

 private:
  std::vector<Zel::LoadRegistration> held_;
};

// Three kinds of call are mixed here: registerType for the 18 types with generated glue,
// registerTypeName for 6 that are known by name alone, and registerWatcherType for 2 nested
// watchers, which come on top of the 24 model types. A new type belongs here, so that its name is
// registered before its functions are.
void registerTypes(Registrations& r) {
  r.add(Zel::registerWatcherType<Vantor::DpAclLoggingPamSm::ZelIntfPam>());
  r.add(Zel::registerWatcherType<Vantor::DpAclLoggingDesiredSm::ZelIntfTypeConfig>());
  r.add(Zel::registerTypeName("Vantor::DpAclLoggingPamSm::ZelNetlinkFd"));
  r.add(Zel::registerTypeName("Vantor::Marker"));
  // Only the text identifies this type. The functions added under the same name in
  // registerOtherFunctions and in InputMutators.cpp repeat it and must spell it the same way.
  r.add(Zel::registerTypeName("Vantor::IpAclCpData"));
  r.add(Zel::registerType<Vantor::IpAclCpChainStatus>());
  r.add(Zel::registerType<Vantor::IpAclCpStatus>());
  r.add(Zel::registerType<Vantor::IpAclTypeCpStatus>());
  r.add(Zel::registerType<Vantor::AclCpCounterPollingSm>());
  r.add(Zel::registerType<Vantor::AclTypeCpCounterPollingSm>());
  r.add(Zel::registerTypeName("Vantor::DataSourceType"));
  r.add(Zel::registerTypeName("Vantor::StatusKey"));
  r.add(Zel::registerType<Vantor::AclStatusDpSm>());
  r.add(Zel::registerType<Vantor::AclStatusAllSm>());
  r.add(Zel::registerType<Vantor::CpAclPluginRules>());
  r.add(Zel::registerType<Vantor::Iptables>());
  r.add(Zel::registerType<Vantor::AclTypeIptables>());
  r.add(Zel::registerType<Vantor::DpAclLoggingPamSm>());
  r.add(Zel::registerType<Vantor::DpAclLoggingDesiredSm>());
  r.add(Zel::registerType<Vantor::AclConfigSm>());
  r.add(Zel::registerType<Vantor::LoggingSm>());
  r.add(Zel::registerType<Vantor::SsoSm>());
  r.add(Zel::registerType<Vantor::VrfStatusLocalSm>());
  r.add(Zel::registerType<Vantor::AclPluginFilterTableSm>());
  r.add(Zel::registerType<Vantor::Agent>());
  r.add(Zel::registerTypeName("Vantor::VrfNameList"));
}

// The exported factories of the types made by name.
void registerFactories(Registrations& r) {
  // The host creates the agent by its type name, as the platform's agent base.
  r.add(registerFactory(Vantor::Agent::zelTypeName,
                        [](const Zel::Name& name) -> Zel::Ptr<AgentBase::CAgent> {
                          // The written return type makes the lambda yield a pointer to the base
                          // class, converting agentFactory's result on return. Without it the type
                          // would be deduced from agentFactory, and the entry would be no
                          // different from the next one.
                          return Vantor::agentFactory(name);
                        }));
  // The second factory under the same type name, this time with agentFactory's own result type.
  // The two entries share the name and the argument and differ in the pointer type returned.
  r.add(registerFactory(Vantor::Agent::zelTypeName, Vantor::agentFactory));
  // From here on the free functions are registered directly, so the arguments a caller must give
  // by name are those in each function's own declaration.
  r.add(registerFactory(Vantor::AclConfigSm::zelTypeName, Vantor::aclConfigSmFactory));
  r.add(registerFactory(Vantor::AclStatusAllSm::zelTypeName, Vantor::aclStatusAllSmFactory));
  r.add(registerFactory(Vantor::AclStatusDpSm::zelTypeName, Vantor::aclStatusDpSmFactory));
  r.add(registerFactory(Vantor::AclCpCounterPollingSm::zelTypeName,
                        Vantor::aclCpCounterPollingSmFactory));
  r.add(registerFactory(Vantor::AclPluginFilterTableSm::zelTypeName,
                        Vantor::aclPluginFilterTableSmFactory));
  r.add(registerFactory(Vantor::DpAclLoggingDesiredSm::zelTypeName,
                        Vantor::dpAclLoggingDesiredSmFactory));
  r.add(registerFactory(Vantor::DpAclLoggingPamSm::zelTypeName, Vantor::dpAclLoggingPamSmFactory));
  // Takes a facility entry, a log configuration and an agent; the function in LoggingSm.cpp passes
  // all three on to LoggingSm::LoggingSmIs.
  r.add(registerFactory(Vantor::LoggingSm::zelTypeName, Vantor::loggingSmFactory));
  r.add(registerFactory(Vantor::IpAclCpStatus::zelTypeName, Vantor::ipAclCpStatusFactory));
  r.add(
      registerFactory(Vantor::IpAclCpChainStatus::zelTypeName, Vantor::ipAclCpChainStatusFactory));
  r.add(registerFactory(Vantor::CpAclPluginRules::zelTypeName, Vantor::cpAclPluginRulesFactory));
}

// Each entry pairs a name with a lambda whose first parameter is the object and whose others are
// the call's arguments. A body without return gives the caller nothing back; in this group only
// sendIfmarkIoctl passes on a result.
void registerAgentFunctions(Registrations& r) {
  const char* agent = Vantor::Agent::zelTypeName;
  r.add(registerFunction(agent, "doInitAll",
                         [](Vantor::Agent* a, Acl::AclType type) { a->doInitAll(type); }));
  r.add(registerFunction(agent, "doInitActive",
                         [](Vantor::Agent* a, Acl::AclType type) { a->doInitActive(type); }));
  r.add(registerFunction(
      agent, "doRemoveStaleStatus",
      [](Vantor::Agent* a, const Zel::Ptr<Acl::Config>& config,
         const Zel::Ptr<Acl::IntfConfig>& intfConfig, const Zel::Ptr<Acl::Status>& status) {
        a->doRemoveStaleStatus(config, intfConfig, status);
      }));
  r.add(registerFunction(agent, "handleSlave", [](Vantor::Agent* a) { a->handleSlave(); }));
  r.add(registerFunction(agent, "doInit", [](Vantor::Agent* a) { a->doInit(); }));
  r.add(registerFunction(agent, "doMountsComplete",
                         [](Vantor::Agent* a, const Zorbel::MountStatus& mountStatus,
                            const Zel::Ptr<Zorbel::EntityManager>& mountGroup) {
                           a->doMountsComplete(mountStatus, mountGroup);
                         }));
  r.add(registerFunction(agent, "doInitializePamMan",
                         [](Vantor::Agent* a) { a->doInitializePamMan(); }));
  r.add(registerFunction(agent, "pollCounters",
                         [](Vantor::Agent* a, Acl::AclType type, const L3::VrfName& vrf) {
                           a->pollCounters(type, vrf);
                         }));
  r.add(registerFunction(agent, "sendIfmarkIoctl", [](Vantor::Agent* a, const Zel::String8& cmd) {
    return a->sendIfmarkIoctl(cmd);
  }));
}

// The packet-filter programmer's model functions.
void registerProgrammerFunctions(Registrations& r) {
  using Vantor::Iptables;
  // The entries follow one pattern: the doCompile names pass on the method's result, while the
  // doApply names return nothing and are called for their effect.
  const char* type = Iptables::zelTypeName;
  r.add(registerFunction(type, "doApplyAcl", [](Iptables* p) { p->doApplyAcl(); }));
  r.add(registerFunction(type, "doApplyCpAcl", [](Iptables* p) { p->doApplyCpAcl(); }));
  r.add(registerFunction(type, "doCompileDpAcl", [](Iptables* p) { return p->doCompileDpAcl(); }));
  r.add(registerFunction(type, "doCompileCpAcl", [](Iptables* p) { return p->doCompileCpAcl(); }));
  r.add(registerFunction(type, "doAddCpAclChain",
                         [](Iptables* p, const Zel::Name& aclName, uint32_t mark) {
                           return p->doAddCpAclChain(aclName, mark);
                         }));
  r.add(registerFunction(type, "clearDpAclChainRules",
                         [](Iptables* p) { return p->clearDpAclChainRules(); }));
  r.add(registerFunction(type, "clearCpAclChainRules",
                         [](Iptables* p) { return p->clearCpAclChainRules(); }));
  r.add(registerFunction(type, "initializeAllAclChains",
                         [](Iptables* p) { p->initializeAllAclChains(); }));
  r.add(registerFunction(type, "doAddServiceAclChains",
                         [](Iptables* p, const Zel::Name& aclName, const Zel::String8& chainName) {
                           return p->doAddServiceAclChains(aclName, chainName);
                         }));
  r.add(registerFunction(type, "serviceChainRules", [](Iptables* p, const Zel::String8& chainName) {
    return p->serviceChainRules(chainName);
  }));
  r.add(registerFunction(type, "doCompileServiceAcl",
                         [](Iptables* p, const Zel::Name& service, const Zel::String8& chainName) {
                           return p->doCompileServiceAcl(service, chainName);
                         }));
  r.add(registerFunction(type, "doApplyServiceAcl", [](Iptables* p, const Zel::Name& service) {
    p->doApplyServiceAcl(service);
  }));
  r.add(registerFunction(type, "doApplyServiceAclAll",
                         [](Iptables* p) { p->doApplyServiceAclAll(); }));
  r.add(registerFunction(type, "doApplyGlobalAcl", [](Iptables* p) { p->doApplyGlobalAcl(); }));
  r.add(registerFunction(type, "doInitialClear", [](Iptables* p) { p->doInitialClear(); }));
  // LoggingSm::handleLogConfig makes this same call on the programmers of every ACL type and VRF
  // the agent holds; by name it reaches the one programmer given.
  r.add(registerFunction(type, "handleLogConfigChanged",
                         [](Iptables* p) { p->handleLogConfigChanged(); }));
  r.add(registerFunction(type, "doUpdateBaseLoc", [](Iptables* p) { p->doUpdateBaseLoc(); }));
  r.add(registerFunction(
      type, "handleAclPluginRule",
      [](Iptables* p, const Acl::IptablesRuleKey& key) { p->handleAclPluginRule(key); }));
  r.add(registerFunction(type, "doAddCpAclPluginRules", [](Iptables* p, const Zel::String8& chain) {
    return p->doAddCpAclPluginRules(chain);
  }));
  r.add(registerFunction(type, "doAddCpAclPluginChain",
                         [](Iptables* p, const Zel::Name& pluginName, const Zel::String8& chain) {
                           return p->doAddCpAclPluginChain(pluginName, chain);
                         }));
  r.add(registerFunction(type, "createAclPluginChain", [](Iptables* p, const Zel::String8& plugin) {
    return p->createAclPluginChain(plugin);
  }));
  r.add(registerFunction(type, "globalServiceChainRules",
                         [](Iptables* p) { return p->globalServiceChainRules(); }));
  r.add(registerFunction(
      type, "doCompileGlobalServiceAcl",
      [](Iptables* p, const Zel::Name& service) { return p->doCompileGlobalServiceAcl(service); }));
  r.add(registerFunction(
      type, "doApplyGlobalServiceAcl",
      [](Iptables* p, const Zel::Name& service) { p->doApplyGlobalServiceAcl(service); }));
  r.add(registerFunction(type, "doApplyGlobalServiceAclAll",
                         [](Iptables* p) { p->doApplyGlobalServiceAclAll(); }));
  r.add(registerFunction(type, "doApplyGlobalCpAcl", [](Iptables* p) { p->doApplyGlobalCpAcl(); }));
  r.add(registerFunction(type, "doCompileGlobalCpAcl",
                         [](Iptables* p) { return p->doCompileGlobalCpAcl(); }));
  r.add(registerFunction(type, "cpAcl", [](Iptables* p) { return p->cpAcl(); }));
  r.add(registerFunction(type, "isDefaultCpAcl", [](Iptables* p, const Zel::Name& aclName) {
    return p->isDefaultCpAcl(aclName);
  }));
  r.add(registerFunction(type, "initializeServiceAcls",
                         [](Iptables* p) { p->initializeServiceAcls(); }));
  r.add(registerFunction(type, "doAddRuleToInputChain",
                         [](Iptables* p, const Zel::Name& aclName, uint32_t mark) {
                           return p->doAddRuleToInputChain(aclName, mark);
                         }));
  // aclCfg is the only argument tested, before the programmer is called; the names, the chain and
  // the log options go through as given, empty strings included.
  r.add(registerFunction(
      type, "doCompileRules",
      [](Iptables* p, const Zel::Ptr<Acl::AclConfig>& aclCfg, const Zel::String8& intfName,
         Acl::AclDirection direction, Acl::AclTarget target, const Zel::String8& chain,
         const Zel::String8& logOptions) {
        // The programmer's own callers always have an ACL; one from outside may not.
        if (!aclCfg) Zel::throwNullArgument("aclCfg", "Vantor::Iptables::doCompileRules");
        return p->doCompileRules(aclCfg, intfName, direction, target, chain, logOptions);
      }));
  r.add(registerFunction(type, "doApplyRules",
                         [](Iptables* p, const Zel::String8& rules) { p->doApplyRules(rules); }));
  // Both arguments must be given: this lambda declares no default for concise.
  r.add(registerFunction(type, "generateAclChainName",
                         [](Iptables* p, const Acl::IptablesAclKey& key, bool concise) {
                           return p->generateAclChainName(key, concise);
                         }));
  r.add(registerFunction(type, "handleInitialized", [](Iptables* p) { p->handleInitialized(); }));
}

// The plug-in machines' and records' operations, and the other operations
// and value attributes offered by name.
void registerOtherFunctions(Registrations& r) {
  r.add(registerFunction(
      Vantor::AclPluginFilterTableSm::zelTypeName, "handleAclPluginRulesUpdate",
      [](Vantor::AclPluginFilterTableSm* sm) { sm->handleAclPluginRulesUpdate(); }));
  r.add(registerFunction(Vantor::AclPluginFilterTableSm::zelTypeName, "handleInitialized",
                         [](Vantor::AclPluginFilterTableSm* sm) { sm->handleInitialized(); }));
  r.add(registerFunction(Vantor::SsoSm::zelTypeName, "handleRedundancyMode",
                         [](Vantor::SsoSm* sm) { sm->handleRedundancyMode(); }));
  using Vantor::LoggingSm;
  // handleLogLevel goes on only when the watched facility entry is named "ACL"; the other three
  // have no such test. handleLoggingOn and handleSeverityThreshold both lead straight to
  // handleLogConfig, so a call by name refreshes all of the agent's programmers and not just those
  // of one VRF.
  const char* logging = LoggingSm::zelTypeName;
  r.add(registerFunction(logging, "handleLogLevel", [](LoggingSm* sm) { sm->handleLogLevel(); }));
  r.add(registerFunction(logging, "handleLoggingOn", [](LoggingSm* sm) { sm->handleLoggingOn(); }));
  r.add(registerFunction(logging, "handleSeverityThreshold",
                         [](LoggingSm* sm) { sm->handleSeverityThreshold(); }));
  r.add(registerFunction(logging, "handleLogConfig", [](LoggingSm* sm) { sm->handleLogConfig(); }));
  r.add(registerFunction(Vantor::CpAclPluginRules::zelTypeName, "newPluginRule",
                         [](Vantor::CpAclPluginRules* rules, uint32_t number,
                            const Zel::String8& text) { rules->newPluginRule(number, text); }));
  r.add(registerFunction(
      Vantor::DpAclLoggingDesiredSm::zelTypeName, "doCheckAclLoggingDesired",
      [](Vantor::DpAclLoggingDesiredSm* sm, Acl::AclDirection direction,
         const Mivo::IntfId& intfName) { sm->doCheckAclLoggingDesired(direction, intfName); }));
  using TypeWatcher = Vantor::DpAclLoggingDesiredSm::ZelIntfTypeConfig;
  // These two act on the watcher nested in DpAclLoggingDesiredSm and not on the machine, so a
  // caller needs the watcher object itself.
  r.add(registerFunction(TypeWatcher::zelTypeName, "handleInitialized",
                         [](TypeWatcher* w) { w->handleInitialized(); }));
  r.add(
      registerFunction(TypeWatcher::zelTypeName, "doClose", [](TypeWatcher* w) { w->doClose(); }));
  using Vantor::DpAclLoggingPamSm;
  const char* logger = DpAclLoggingPamSm::zelTypeName;
  r.add(registerFunction(logger, "createNetlinkSocket",
                         [](DpAclLoggingPamSm* sm) { sm->createNetlinkSocket(); }));
  r.add(registerFunction(logger, "deleteNetlinkSocket",
                         [](DpAclLoggingPamSm* sm) { sm->deleteNetlinkSocket(); }));
  r.add(registerFunction(logger, "handleNetlinkSocket",
                         [](DpAclLoggingPamSm* sm) { sm->handleNetlinkSocket(); }));
  r.add(registerFunction(logger, "handleNetlinkFdReadable",
                         [](DpAclLoggingPamSm* sm) { sm->handleNetlinkFdReadable(); }));
  // The socket travels as an untyped address; the lambda neither keeps nor frees it, and the
  // caller and the machine must agree on what it points to.
  r.add(registerFunction(logger, "netlinkSocketPtrIs", [](DpAclLoggingPamSm* sm, void* socket) {
    sm->netlinkSocketPtrIs(socket);
  }));
  r.add(registerFunction(logger, "netlinkFdIs", [](DpAclLoggingPamSm* sm, const Zel::Name& name) {
    return sm->netlinkFdIs(name);
  }));
  r.add(registerFunction(logger, "handleRateLimitClock",
                         [](DpAclLoggingPamSm* sm) { sm->handleRateLimitClock(); }));
  r.add(registerFunction(logger, "handleInitialized",
                         [](DpAclLoggingPamSm* sm) { sm->handleInitialized(); }));
  r.add(registerFunction(
      logger, "zelIntfPam",
      [](const DpAclLoggingPamSm* sm, const Mivo::IntfId& intf) { return sm->zelIntfPam(intf); }));
  using IntfPam = DpAclLoggingPamSm::ZelIntfPam;
  const char* intfPam = IntfPam::zelTypeName;
  r.add(registerFunction(intfPam, "handleReadableCount",
                         [](IntfPam* w) { w->handleReadableCount(); }));
  r.add(registerFunction(intfPam, "handleInitialized", [](IntfPam* w) { w->handleInitialized(); }));
  r.add(registerFunction(intfPam, "portAcl",
                         [](const IntfPam* w, Acl::AclType type, Acl::AclDirection direction) {
                           return w->portAcl(type, direction);
                         }));
  // A key and a counter record are plain values: their attributes are read
  // through their types' functions of the same names.
  const char* key = "Vantor::StatusKey";
  // A lambda's deduced return type drops references, so the caller gets a value of its own even if
  // source() returns a reference into the key. The same goes for the readers below.
  r.add(registerFunction(key, "source", [](const Vantor::StatusKey& k) { return k.source(); }));
  r.add(registerFunction(key, "name", [](const Vantor::StatusKey& k) { return k.name(); }));
  r.add(registerFunction(key, "hash", [](const Vantor::StatusKey& k) { return k.hash(); }));
  const char* data = "Vantor::IpAclCpData";
  r.add(registerFunction(data, "id", [](const Vantor::IpAclCpData& d) { return d.id(); }));
  // Counts are kept per VRF, so this reader needs the name as a key. pktsIs and pktsDelAll, which
  // change the record, are registered under the same type name in InputMutators.cpp.
  r.add(registerFunction(data, "pkts", [](const Vantor::IpAclCpData& d, const L3::VrfName& vrf) {
    return d.pkts(vrf);
  }));
}

// Steps 1 and 2: the types, then the schema. Done by the first caller; the
// registrations live until the library unloads.
void defineTypesAndSchema() {
  // Must be declared before defined, whose initialiser fills it. As a function-local static it is
  // destroyed when the library unloads or the process ends, and its destructor then undoes the
  // entries.
  static Registrations registrations;
  // The language lets this initialiser complete only once and makes other threads wait for it, so
  // later calls skip the block. Nothing called in it may come back to defineTypesAndSchema or
  // zelInitVantor: entering a static's initialiser again while it runs is undefined behaviour.
  static const bool defined = [] {
    // Types go in before anything that refers to their names. Because undoing runs backwards, the
    // functions and factories are also gone before the types are.
    registerTypes(registrations);
    registerFactories(registrations);
    registerAgentFunctions(registrations);
    registerProgrammerFunctions(registrations);
    registerOtherFunctions(registrations);
    // The register functions of other sources get a callback that files each entry in the same
    // list, so their entries join the same undo order. A static needs no capture, and fn, being a
    // named variable, has to be moved explicitly.
    Vantor::registerAclConfigSmFunctions(
        [](Zel::LoadRegistration&& fn) { registrations.add(std::move(fn)); });
    Vantor::registerAclStatusAllSmFunctions(
        [](Zel::LoadRegistration&& fn) { registrations.add(std::move(fn)); });
    Vantor::registerAclCpCounterPollingSmFunctions(
        [](Zel::LoadRegistration&& fn) { registrations.add(std::move(fn)); });
    Vantor::registerMemberMutators(
        [](Zel::LoadRegistration&& fn) { registrations.add(std::move(fn)); });
    // The value carries nothing; it gives the static something to be initialised with, which is
    // what guards the block.
    return true;
  }();
  (void)defined;
}

// Step 4: the log message definitions, in their order.
void defineLogMessages() {
  (void)Vantor::aclIpAccessLogHandle();
  (void)Vantor::aclIp6AccessLogHandle();
  (void)Vantor::aclMacAccessLogHandle();
}

}  // namespace

// C linkage keeps the name unmangled, so a host can look it up as zelInitVantor, and default
// visibility keeps it exported even where the build hides symbols. After a normal load both calls
// find their work done. ACCEPT_LOCAL_MARK is not handled here, as its own definition below sets it
// up.
extern "C" __attribute__((visibility("default"))) void zelInitVantor() {
  defineTypesAndSchema();
  defineLogMessages();
}

// The load-time sequence, in written order (see the top of this file).
namespace {
// The comma expression runs the function and then yields true, so defining the constant is what
// triggers steps 1 and 2 at load time. Nothing reads the constant, hence maybe_unused.
// Initialisation within one source follows the written order, so this line must stay above the
// other two definitions.
[[maybe_unused]] const bool kTypesAndSchemaDefined = (defineTypesAndSchema(), true);
}  // namespace
namespace Vantor {
// Step 3, by its place between the two triggers. The value is text, not a number. A
// namespace-scope const is visible to other sources only if an extern declaration comes before it,
// so the include that declares it must stay.
const Zel::String8 ACCEPT_LOCAL_MARK("85");
}  // namespace Vantor
namespace {
// Step 4, run once the types, the schema and the text constant are ready. Moving it up would
// create the log message handles before them.
[[maybe_unused]] const bool kLogMessagesDefined = (defineLogMessages(), true);
}  // namespace

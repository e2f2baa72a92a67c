// The generated members of the machines' watched inputs and of the keyed
// holders below the agent, by name, for the type registry: re-pointing and
// dropping a machine's input, the per-type holders' programmers and pollers,
// a chain status's counter records and a record's per-VRF counts, and the
// announcements of the watcher collections.

#include "agent/LoggingSm.h"
#include "agent/MemberMutators.h"
#include "agent/SsoSm.h"
#include "controlplane/AclTypeCpCounterPollingSm.h"
#include "iptables/AclTypeIptables.h"
#include "iptables/Iptables.h"
#include "logging/DpAclLoggingDesiredSm.h"
#include "logging/DpAclLoggingPamSm.h"
#include "model/IpAclCpChainStatus.h"
#include "status/AclStatusAllSm.h"

namespace Vantor {

namespace {

using Add = std::function<void(Zel::LoadRegistration&&)>;
using Zel::registerFunction;

// Dropping a watched input is re-pointing it at nothing; the caller gets
// back what was watched.
template <class Sm, class T>
Zel::Ptr<T> dropInput(Sm* sm, const Zel::Ptr<T>& watched, void (Sm::*is)(const Zel::Ptr<T>&)) {
  // The copy must come before the setter: watched is a reference and may name the machine's own
  // field, which the next call sets to null. Returning watched itself could then give the caller
  // null instead of the old input.
  Zel::Ptr<T> old = watched;
  (sm->*is)(nullptr);
  return old;
}

// Each lambda takes the machine first and then the call's arguments. LoggingSm and SsoSm have Del
// methods of their own, whose result is passed on; for DpAclLoggingDesiredSm and AclStatusAllSm
// the entry is put together from getter and setter by dropInput.
void registerMachineInputs(const Add& add) {
  const char* logging = LoggingSm::zelTypeName;
  // Null is allowed: LoggingSm::logConfigIs drops its watcher for it, so a null here has the
  // effect of logConfigDel without the returned config.
  add(registerFunction(
      logging, "logConfigIs",
      [](LoggingSm* sm, const Zel::Ptr<Zel::LogConfig>& config) { sm->logConfigIs(config); }));
  add(registerFunction(logging, "logConfigDel", [](LoggingSm* sm) { return sm->logConfigDel(); }));
  add(registerFunction(logging, "logFacilityConfigIs",
                       [](LoggingSm* sm, const Zel::Ptr<Zel::LogFacilityConfig>& entry) {
                         sm->logFacilityConfigIs(entry);
                       }));
  add(registerFunction(logging, "logFacilityConfigDel",
                       [](LoggingSm* sm) { return sm->logFacilityConfigDel(); }));
  add(registerFunction(SsoSm::zelTypeName, "redundancyStatusIs",
                       [](SsoSm* sm, const Zel::Ptr<Redundancy::RedundancyStatus>& status) {
                         sm->redundancyStatusIs(status);
                       }));
  add(registerFunction(SsoSm::zelTypeName, "redundancyStatusDel",
                       [](SsoSm* sm) { return sm->redundancyStatusDel(); }));

  using Desired = DpAclLoggingDesiredSm;
  add(registerFunction(
      Desired::zelTypeName, "intfConfigIs",
      [](Desired* sm, const Zel::Ptr<Acl::IntfConfig>& config) { sm->intfConfigIs(config); }));
  // With config A watched, the getter supplies A, dropInput copies it, calls intfConfigIs(nullptr)
  // and returns A. Dropping thus goes through the same setter as re-pointing.
  add(registerFunction(Desired::zelTypeName, "intfConfigDel", [](Desired* sm) {
    return dropInput(sm, sm->intfConfig(), &Desired::intfConfigIs);
  }));

  const char* all = AclStatusAllSm::zelTypeName;
  add(registerFunction(all, "configDel", [](AclStatusAllSm* sm) {
    return dropInput(sm, sm->config(), &AclStatusAllSm::configIs);
  }));
  add(registerFunction(all, "statusDpDirDel", [](AclStatusAllSm* sm) {
    return dropInput(sm, sm->statusDpDir(), &AclStatusAllSm::statusDpDirIs);
  }));

  const char* ipt = Iptables::zelTypeName;
  add(registerFunction(ipt, "iptablesManagerIs",
                       [](Iptables* p, Acl::AclType type) { return p->iptablesManagerIs(type); }));
  add(registerFunction(ipt, "iptablesManagerDel",
                       [](Iptables* p) { return p->iptablesManagerDel(); }));
}

void registerHolders(const Add& add) {
  const char* holder = AclTypeIptables::zelTypeName;
  // The eleven arguments go to the holder in the order they arrive. Only agent is tested, before
  // the holder is touched; the other pointers are handed on as they are. Callers by name see this
  // parameter list, so keep it in step with iptablesIs.
  add(registerFunction(
      holder, "iptablesIs",
      [](AclTypeIptables* h, const Zel::Ptr<Acl::AclTypeConfig>& config,
         const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
         const Zel::Ptr<Ip::VrfStatusLocal>& vrfStatusLocal,
         const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus, const Zel::Ptr<Ip::Status>& ipStatus,
         const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
         const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus, bool loggingOn, Acl::AclType aclType,
         const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules, AgentServices* agent) {
        // The agent's own start-up always hands its services; one from
        // outside may not.
        if (!agent) Zel::throwNullArgument("agent", "Vantor::AclTypeIptables::iptables");
        return h->iptablesIs(config, intfConfig, vrfStatusLocal, ipAclCpStatus, ipStatus, cpConfig,
                             cpStatus, loggingOn, aclType, apftRules, agent);
      }));
  // One programmer is addressed by its VRF name and the holder's result is passed on;
  // iptablesDelAll below takes no key and returns nothing.
  add(registerFunction(holder, "iptablesDel", [](AclTypeIptables* h, const L3::VrfName& vrf) {
    return h->iptablesDel(vrf);
  }));
  add(registerFunction(holder, "iptablesDelAll", [](AclTypeIptables* h) { h->iptablesDelAll(); }));

  using Pollers = AclTypeCpCounterPollingSm;
  const char* pollers = Pollers::zelTypeName;
  // No VRF is asked for, because the key comes from ipAclCpStatus; counterPollingSmDel later needs
  // that same VRF name to find the poller. The null test must stay ahead of the call, which relies
  // on the record for its key.
  add(registerFunction(
      pollers, "counterPollingSmIs",
      [](Pollers* h, const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus,
         const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
         const Zel::Ptr<Acl::AclTypeConfig>& aclTypeConfig,
         const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig, const Zel::Ptr<Zel::Clock>& clock,
         Acl::AclType aclType, AgentServices* agent) {
        // A poller is filed under its record's VRF: without one it has no key.
        if (!ipAclCpStatus) {
          Zel::throwNullArgument("ipAclCpStatus",
                                 "Vantor::AclTypeCpCounterPollingSm::counterPollingSm");
        }
        return h->counterPollingSmIs(ipAclCpStatus, aclTypeStatus, aclTypeConfig, cpConfig, clock,
                                     aclType, agent);
      }));
  add(registerFunction(pollers, "counterPollingSmDel", [](Pollers* h, const L3::VrfName& vrf) {
    return h->counterPollingSmDel(vrf);
  }));

  const char* chain = IpAclCpChainStatus::zelTypeName;
  // The number is the record's key within the chain: dataIs(10, d) and a later dataDel(10) address
  // the same record.
  add(registerFunction(chain, "dataIs",
                       [](IpAclCpChainStatus* c, uint32_t number, const IpAclCpData& data) {
                         c->dataIs(number, data);
                       }));
  add(registerFunction(chain, "dataDel",
                       [](IpAclCpChainStatus* c, uint32_t number) { return c->dataDel(number); }));
  add(registerFunction(chain, "dataDelAll", [](IpAclCpChainStatus* c) { c->dataDelAll(); }));
  const char* data = "Vantor::IpAclCpData";
  // The record is taken by non-const reference so that the count lands in the object passed in and
  // not in a copy. The type name is plain text and must match the one registered in
  // LibraryLoad.cpp, where the reading functions id and pkts are added.
  add(registerFunction(data, "pktsIs", [](IpAclCpData& d, const L3::VrfName& vrf, uint64_t count) {
    d.pktsIs(vrf, count);
  }));
  add(registerFunction(data, "pktsDelAll", [](IpAclCpData& d) { d.pktsDelAll(); }));
}

// The watcher collections' announcements: the watchers follow their
// watched collections by themselves, so announcing a key does nothing.
void registerNotifies(const Add& add) {
  // The entry lets the name be called with a key of the right type; both parameters are unnamed
  // because neither is used.
  add(registerFunction(DpAclLoggingPamSm::zelTypeName, "intfPamNotify",
                       [](DpAclLoggingPamSm*, const Mivo::IntfId&) {}));
  add(registerFunction(DpAclLoggingDesiredSm::zelTypeName, "intfTypeConfigNotify",
                       [](DpAclLoggingDesiredSm*, Acl::AclType) {}));
  using TypeWatcher = DpAclLoggingDesiredSm::ZelIntfTypeConfig;
  add(registerFunction(TypeWatcher::zelTypeName, "aclIntfNotify",
                       [](TypeWatcher*, Acl::AclDirection) {}));
}

}  // namespace

// Every registration is handed to add as an rvalue, so the receiver takes it over and decides how
// long the name stays registered. Nothing is kept here, and add is not used after the return.
void registerInputMutators(const Add& add) {
  registerMachineInputs(add);
  registerHolders(add);
  registerNotifies(add);
}

}  // namespace Vantor

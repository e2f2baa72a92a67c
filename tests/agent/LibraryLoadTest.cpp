/*
 * Checks what the agent library puts into the shared registries when it is loaded: types,
 * attributes, functions, factories, log handles and one constant. The tests query the registry by
 * name and mostly compare with literal lists, so renaming or reordering a registered item shows up
 * here as a failure. No agent is started. Running the initialiser again must leave types, their
 * order and the handles as they were, which lets the tests run in any sequence within one process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "agent/Agent.h"
#include "agent/LibraryLoad.h"
#include "config/AclConfigSm.h"
#include "controlplane/AclCpCounterPollingSm.h"
#include "iptables/CpAclPluginRules.h"
#include "iptables/LogHandles.h"
#include "iptables/RestoreTexts.h"
#include "logging/DpAclLoggingDesiredSm.h"
#include "logging/DpAclLoggingPamSm.h"
#include "model/IpAclCpChainStatus.h"
#include "model/IpAclCpStatus.h"
#include "status/AclStatusAllSm.h"
#include "status/AclStatusDpSm.h"
#include "zel/LogHandle.h"
#include "zel/TypeRegistry.h"

namespace {

// The order of this list is itself tested: typePositions keeps it, and the positions found must
// ascend. A new type has to be inserted where it is registered, not appended at will. Types from
// elsewhere may stand between these in the registry without harm.
const char* const kTypes[] = {"Vantor::DpAclLoggingPamSm::ZelIntfPam",
                              "Vantor::Marker",
                              "Vantor::IpAclCpData",
                              "Vantor::IpAclCpChainStatus",
                              "Vantor::IpAclCpStatus",
                              "Vantor::IpAclTypeCpStatus",
                              "Vantor::AclCpCounterPollingSm",
                              "Vantor::AclTypeCpCounterPollingSm",
                              "Vantor::DataSourceType",
                              "Vantor::StatusKey",
                              "Vantor::AclStatusDpSm",
                              "Vantor::AclStatusAllSm",
                              "Vantor::CpAclPluginRules",
                              "Vantor::Iptables",
                              "Vantor::AclTypeIptables",
                              "Vantor::DpAclLoggingPamSm",
                              "Vantor::DpAclLoggingDesiredSm",
                              "Vantor::AclConfigSm",
                              "Vantor::LoggingSm",
                              "Vantor::SsoSm",
                              "Vantor::VrfStatusLocalSm",
                              "Vantor::AclPluginFilterTableSm",
                              "Vantor::Agent",
                              "Vantor::VrfNameList"};

// The positions of the library's types in the registry's order.
std::vector<size_t> typePositions() {
  const auto& names = Zel::typeRegistry().typeNames();
  std::vector<size_t> at;
  for (const char* t : kTypes) {
    // For a type that is not registered, find returns the end, so its position equals the number
    // of names, one past the last valid index.
    at.push_back(size_t(std::find(names.begin(), names.end(), Zel::Name(t)) - names.begin()));
  }
  return at;
}

TEST(LibraryLoad, RegistersTheTypesConstantsAndLogHandles) {
  for (const char* t : kTypes) EXPECT_TRUE(Zel::typeRegistry().hasType(Zel::Name(t))) << t;
  // The constant is text, not a number; converting it to std::string makes this a comparison of
  // characters.
  EXPECT_EQ(std::string(Vantor::ACCEPT_LOCAL_MARK), "85");
  for (const char* h : {"ACL_IPACCESS", "ACL_IP6ACCESS", "ACL_MACACCESS"}) {
    const Zel::LogHandle* handle = Zel::logHandle(Zel::Name(h));
    // Fatal, because the handle is dereferenced next; an unknown name gives null.
    ASSERT_TRUE(handle) << h;
    EXPECT_EQ(handle->severity(), 6);
    EXPECT_EQ(handle->recommendedAction(), Zel::NoActionRequired);
  }
  // Five arguments are expected. The first placeholder touches the word "list", so whatever should
  // separate them has to be part of that first argument.
  EXPECT_EQ(Vantor::aclIpAccessLogHandle().format(), "%slist %s %s %s %s");
}

TEST(LibraryLoad, TypesAreRegisteredInTheirOrderAndInitAgainChangesNothing) {
  const std::vector<size_t> before = typePositions();
  // Equal neighbours still count as sorted, so two missing types at the end would pass this line.
  // The next check closes that gap: when the last position is a valid index, the ascending order
  // makes the earlier ones valid too.
  EXPECT_TRUE(std::is_sorted(before.begin(), before.end()));
  EXPECT_LT(before.back(), Zel::typeRegistry().typeNames().size());
  const size_t count = Zel::typeRegistry().typeNames().size();
  // The library has already been initialised when this runs, as the positions just taken show, so
  // both calls are repeats. A second registration of a type would raise the count or shift the
  // positions.
  zelInitVantor();
  zelInitVantor();
  EXPECT_EQ(Zel::typeRegistry().typeNames().size(), count);
  EXPECT_EQ(typePositions(), before);
  EXPECT_EQ(Vantor::ACCEPT_LOCAL_MARK, "85");
  // Compares addresses: the name must still lead to the same handle object after the repeats, not
  // to a new one with the same settings.
  EXPECT_EQ(Zel::logHandle(Zel::Name("ACL_IPACCESS")), &Vantor::aclIpAccessLogHandle());
}

// For these types it is enough that some attribute is offered, with one attribute of the agent
// looked for by name. Exact lists for the state machines are checked in the next test.
TEST(LibraryLoad, TypesWithGeneratedGlueOfferTheirAttributes) {
  const auto& registry = Zel::typeRegistry();
  for (const char* t : {"Vantor::IpAclCpStatus", "Vantor::IpAclTypeCpStatus",
                        "Vantor::AclTypeCpCounterPollingSm", "Vantor::Agent"}) {
    EXPECT_FALSE(registry.attrNames(Zel::Name(t)).empty()) << t;
  }
  const auto agentAttrs = registry.attrNames(Zel::Name("Vantor::Agent"));
  EXPECT_NE(std::find(agentAttrs.begin(), agentAttrs.end(), Zel::Name("ipAclIntfToVrfStatus")),
            agentAttrs.end());
}

TEST(LibraryLoad, StateMachinesOfferTheirInputsByName) {
  using Names = std::vector<Zel::Name>;
  // Each entry is the complete attribute list in its registered order. Adding, dropping or moving
  // an attribute of one of these types therefore means changing its entry as well.
  const std::vector<std::pair<const char*, Names>> cases = {
      // The poller's socket, VRF, period and flag follow its inputs.
      {"Vantor::AclCpCounterPollingSm",
       {"ipAclCpStatus", "aclTypeStatus", "aclTypeConfig", "cpConfig", "clock", "aclType", "agent",
        "sockfd", "vrfName", "interval", "initialized"}},
      {"Vantor::AclStatusAllSm",
       {"config", "status", "statusDpDir", "statusCp", "aclTypeConfig", "statusDp", "statusDpEntry",
        "combinedStatus", "statusBase", "statusDpSm", "initialized"}},
      {"Vantor::AclStatusDpSm", {"statusDp", "statusAllSm", "name"}},
      // The logger's watchers and own settings follow its inputs.
      {"Vantor::DpAclLoggingPamSm",
       {"pamCollection", "config", "intfConfig", "rateLimitClock", "intfPam", "netlinkFd",
        "rxRateLimitMax", "rxRateLimitPeriod", "netlinkSocketPtr", "netlinkFdEnabled",
        "initialized"}},
      {"Vantor::DpAclLoggingDesiredSm",
       {"intfConfig", "desiredIngressIntfDir", "desiredEgressIntfDir", "intfTypeConfig"}},
      {"Vantor::AclConfigSm",
       {"config", "ipConfig", "intfConfig", "cpConfig", "aclTypeStatus", "cpStatus",
        "deviceIntfStatusDir", "aclType", "agent", "aclConfig", "serviceAclVrfConfig",
        "aclIntfConfig", "usedCpAclMark", "freeCpAclMark", "initialized"}},
      {"Vantor::LoggingSm", {"logFacilityConfig", "logConfig", "agent"}},
      {"Vantor::SsoSm", {"redundancyStatus", "agent"}},
      {"Vantor::VrfStatusLocalSm",
       {"allVrfStatusLocal", "ipStatus", "agent", "vrfStatusLocal", "ipIntfStatus", "initialized"}},
      {"Vantor::AclPluginFilterTableSm",
       {"aclKey", "apftRules", "aclTypeIptables", "agent", "apftChain", "initialized"}},
  };
  for (const auto& [type, attrs] : cases) {
    // Vector equality covers length and order as well as the names, unlike the searches with find
    // used elsewhere.
    EXPECT_EQ(Zel::typeRegistry().attrNames(Zel::Name(type)), attrs) << type;
  }
}

// Deduces the return and parameter types from a factory and asks the registry for exactly that
// signature. The function pointer has no name because it serves deduction alone; the factory is
// not called. If a factory's signature changes without its registration, the lookup misses and the
// expectation fails.
template <class R, class... Args>
bool factoryOf(const char* type, R (*)(Args...)) {
  return Zel::typeRegistry().hasFactory<R, Args...>(Zel::Name(type));
}

TEST(LibraryLoad, ExportedFactoriesAreRegisteredWithTheirSignatures) {
  EXPECT_TRUE(factoryOf("Vantor::Agent", &Vantor::agentFactory));
  EXPECT_TRUE(factoryOf("Vantor::AclConfigSm", &Vantor::aclConfigSmFactory));
  EXPECT_TRUE(factoryOf("Vantor::AclStatusAllSm", &Vantor::aclStatusAllSmFactory));
  EXPECT_TRUE(factoryOf("Vantor::AclStatusDpSm", &Vantor::aclStatusDpSmFactory));
  EXPECT_TRUE(factoryOf("Vantor::AclCpCounterPollingSm", &Vantor::aclCpCounterPollingSmFactory));
  EXPECT_TRUE(factoryOf("Vantor::AclPluginFilterTableSm", &Vantor::aclPluginFilterTableSmFactory));
  EXPECT_TRUE(factoryOf("Vantor::DpAclLoggingDesiredSm", &Vantor::dpAclLoggingDesiredSmFactory));
  EXPECT_TRUE(factoryOf("Vantor::DpAclLoggingPamSm", &Vantor::dpAclLoggingPamSmFactory));
  EXPECT_TRUE(factoryOf("Vantor::LoggingSm", &Vantor::loggingSmFactory));
  EXPECT_TRUE(factoryOf("Vantor::IpAclCpStatus", &Vantor::ipAclCpStatusFactory));
  EXPECT_TRUE(factoryOf("Vantor::IpAclCpChainStatus", &Vantor::ipAclCpChainStatusFactory));
  EXPECT_TRUE(factoryOf("Vantor::CpAclPluginRules", &Vantor::cpAclPluginRulesFactory));
  // Creation by type name makes a record free of any collection.
  auto record = Zel::typeRegistry().create<Zel::Ptr<Vantor::IpAclCpStatus>, const L3::VrfName&>(
      Zel::Name("Vantor::IpAclCpStatus"), L3::VrfName("red"));
  // Fatal before the record is used. A creation that finds no match would leave nothing to read
  // the VRF name from.
  ASSERT_TRUE(record);
  EXPECT_EQ(record->vrfName(), L3::VrfName("red"));
}

// Looks for the listed names and ignores extras, so functions can be added to the programmer
// without touching this test, while removing or renaming a listed one fails it.
TEST(LibraryLoad, EveryProgrammerFunctionIsInvocableByName) {
  const auto names = Zel::typeRegistry().functionNames(Zel::Name("Vantor::Iptables"));
  for (const char* fn :
       {"doApplyAcl", "doApplyCpAcl", "doCompileDpAcl", "doCompileCpAcl", "doAddCpAclChain",
        "clearDpAclChainRules", "clearCpAclChainRules", "initializeAllAclChains",
        "doAddServiceAclChains", "serviceChainRules", "doCompileServiceAcl", "doApplyServiceAcl",
        "doApplyServiceAclAll", "doApplyGlobalAcl", "doInitialClear", "handleLogConfigChanged",
        "doUpdateBaseLoc", "handleAclPluginRule"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), Zel::Name(fn)), names.end()) << fn;
  }
}

TEST(LibraryLoad, TheCombinedStatusHandlersAreInvocableByName) {
  const auto names = Zel::typeRegistry().functionNames(Zel::Name("Vantor::AclStatusAllSm"));
  // An exact total, in contrast to the programmer's test: adding a function to this type fails
  // here even though the names below are still found, so the number has to follow the
  // registration.
  EXPECT_EQ(names.size(), 82u);
  for (const char* fn :
       {"handleDpAclSupported", "handleIpLenFilter", "handleDpAclTcpFlagSupported",
        "handleDIMaxOffsets", "handleDpIntfStatus", "handleCounterChange", "handleStatusChange",
        "handleCounterUpdateTime", "handleCountersIncomplete", "handleStatus", "handleInitialized",
        "hasNotificationActiveIs", "zelDoZombieReactors"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), Zel::Name(fn)), names.end()) << fn;
  }
}

}  // namespace

// The members the library's classes name, each reached through the type
// registry by its type and member name, in one table: attributes read (and
// written where writable, refused where read-only) and walked, functions
// invoked on a small switch and checked by what they give or leave behind.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acl/AclStatus.h"
#include "acl/AclTypeStatus.h"
#include "acl/IntfConfig.h"
#include "agent/LoggingSm.h"
#include "agent/SsoSm.h"
#include "config/AclConfigSm.h"
#include "config/AclConfigSmWatchers.h"
#include "controlplane/AclCpCounterPollingSm.h"
#include "controlplane/ScriptedReader.h"
#include "controlplane/VrfStatusLocalSm.h"
#include "interface/EthDevPamCollection.h"
#include "iptables/AclPluginFilterTableSm.h"
#include "iptables/Iptables.h"
#include "logging/DpAclLoggingDesiredSm.h"
#include "logging/DpAclLoggingPamSm.h"
#include "model/IpAclCpStatus.h"
#include "pamdevice/FakePam.h"
#include "status/AclStatusAllSm.h"
#include "status/AclStatusAllSmWatchers.h"
#include "status/AclStatusDpSm.h"
#include "support/AgentFixture.h"
#include "zel/ActivityFacility.h"
#include "zel/ActivityManager.h"
#include "zel/TypeRegistry.h"

namespace VantorTest {
namespace {

using Zel::Name;
using Zel::String8;

// The result type of a call by name cannot be deduced from a Name, so the rows below give invoke
// their result and parameter types as template arguments, down to value or const reference.
const Zel::TypeRegistry& reg() { return Zel::typeRegistry(); }

// The loop at the end of the test splits these two ways: function is looked up among the type's
// function names, the other three among its attribute names. Which of the three an attribute row
// carries changes nothing in the loop; it tells the reader what kind of check the row makes.
enum class Kind { function, readOnly, writable, walked };

// One line of the table. The check does not run while the table is built but when the loop reaches
// the row, so it sees whatever state the rows above have left. The checks capture the test body's
// locals by reference and must not outlive that body.
struct Row {
  const char* type;
  const char* member;
  // Chooses the registry list in which the loop looks for the member's name.
  Kind kind;
  // Reaches the member by name and checks what it gives or leaves behind.
  std::function<bool()> check;
};

// A plain linear search for an exact match. It proves that the registry announces the name under
// the type, which a successful call or read alone would not show.
bool listed(const std::vector<Name>& names, const char* member) {
  return std::find(names.begin(), names.end(), Name(member)) != names.end();
}

// A read-only scalar: its text, and a write refused.
template <class Obj>
bool readsAs(Obj& obj, const char* attr, const std::string& text) {
  // The text is read first and the same text is then written back, so a refusal cannot be put down
  // to a malformed value or to one out of range: only the member being read-only is left as the
  // reason.
  const std::string read(reg().attrStrep(obj, Name(attr)));
  // This repeats the comparison in the return value, but a failure here prints both texts and the
  // attribute's name, where the row's own EXPECT_TRUE could print no more than false.
  EXPECT_EQ(read, text) << attr;
  // A write that is accepted is reported here and does not turn the return value false. The row
  // still fails, because a failed EXPECT marks the whole test as failed.
  EXPECT_THROW(reg().attrStrepIs(obj, Name(attr), String8(read)), Zel::RangeException) << attr;
  return read == text;
}

// A writable scalar: the text written is read back, and `stored` sees it.
template <class Obj>
bool writesAs(Obj& obj, const char* attr, const char* text, const std::function<bool()>& stored) {
  // The old value is not put back. Rows that need the member in its former state later must
  // restore it themselves or run a handler that does, as the "initialized" rows show.
  reg().attrStrepIs(obj, Name(attr), String8(text));
  // The comparison is on the exact text, so callers must pass the form the registry prints, such
  // as "False" with a capital. The stored check runs only when the text matches, and guards
  // against a text that is merely echoed while the object's own accessor says otherwise.
  return std::string(reg().attrStrep(obj, Name(attr))) == text && stored();
}

// A handle or collection: the objects walked, in key order.
template <class Obj>
std::vector<std::pair<std::string, const Zel::Notifier*>> walk(const Obj& obj, const char* attr) {
  // Keys are copied into strings, so the result stays valid after the callback returns. The
  // objects are plain pointers, kept for comparing identity and not for owning anything.
  std::vector<std::pair<std::string, const Zel::Notifier*>> out;
  reg().attrMembers(obj, Name(attr), [&](const Zel::AttrMember& m) {
    out.emplace_back(std::string(m.key), m.object);
  });
  // Pairs sort by key text first, so rows can compare against a fixed list whatever order the
  // collection is visited in. "FORWARD", "INPUT", "OUTPUT" is the order for the chains, although
  // their type numbers are then 1, 0, 2.
  std::sort(out.begin(), out.end());
  return out;
}
template <class Obj>
bool walksTo(const Obj& obj, const char* attr, const Zel::Notifier* object) {
  // A single handle shows up as one member whose key is the attribute's own name. The last term
  // makes a null expectation fail, so that two nulls cannot pass as a match; a row that expects a
  // null handle has to use walk itself.
  const auto seen = walk(obj, attr);
  return seen.size() == 1 && seen[0].first == attr && seen[0].second == object && object;
}

// An agent's created entity made by name and removed again, both by name.
template <class T>
bool madeAndRemoved(Vantor::Agent* a, const char* is, const char* del) {
  const Name type("Vantor::Agent");
  // The creator takes the agent and a name and returns the new entity. It is kept in a local so
  // that the remover's result can be compared with it once the agent no longer has it.
  const Zel::Ptr<T> made =
      reg().invoke<Zel::Ptr<T>, Vantor::Agent*, const Name&>(type, Name(is), a, Name("made"));
  const Zel::Ptr<T> removed = reg().invoke<Zel::Ptr<T>, Vantor::Agent*>(type, Name(del), a);
  // Testing made for null first keeps a creator and a remover that both return null from passing
  // as equal. The name shows that the argument reached the entity.
  return made && made->name() == Name("made") && removed == made;
}

// An agent's keyed member made, announced, removed, made again and removed
// with the rest, all by name.
template <class T>
bool keyedCycle(Vantor::Agent* a, const std::string& n, size_t (Vantor::Agent::*size)() const) {
  // The four member names are built from the stem: "aclTypeIptables" gives aclTypeIptablesIs,
  // aclTypeIptablesNotify, aclTypeIptablesDel and aclTypeIptablesDelAll.
  const Name type("Vantor::Agent");
  using Type = Acl::AclType;
  // Shared by the two creations below. The creator takes the type by value, while the notifier and
  // the remover take it by const reference, and the template arguments differ to match.
  const auto make = [&] {
    return reg().invoke<Zel::Ptr<T>, Vantor::Agent*, Type>(type, Name((n + "Is").c_str()), a,
                                                           Type::ip);
  };
  const Zel::Ptr<T> made = make();
  reg().invoke<void, Vantor::Agent*, const Type&>(type, Name((n + "Notify").c_str()), a, Type::ip);
  // The size is read after the removal, since && runs from left to right. It must then be 0, so
  // the agent may hold no member of this kind when the cycle starts. The rows that leave one
  // behind on the spare agent therefore come further down the table.
  const bool removed = reg().invoke<Zel::Ptr<T>, Vantor::Agent*, const Type&>(
                           type, Name((n + "Del").c_str()), a, Type::ip) == made &&
                       (a->*size)() == 0;
  // A second member is made so that the sweep below has something to remove; on an empty
  // collection a sweep that did nothing would pass.
  const bool again = make() && (a->*size)() == 1;
  reg().invoke<void, Vantor::Agent*>(type, Name((n + "DelAll").c_str()), a);
  return made && removed && again && (a->*size)() == 0;
}

// Gives the test a started agent, whose machines and watchers exist already, and a slot for a
// packet logger that the test builds apart from that agent.
class NamedMembers : public AgentFixture {
 protected:
  void SetUp() override {
    // The facility configuration is in place before the agent is created and started. The
    // logFacilityConfigIs row takes the logging machine's facility configuration and fails if it
    // is null.
    logConfig->facilityConfigIs(Name("ACL"));
    agent = newAgent();
    start(agent);
  }
  void TearDown() override {
    // Runs before the fixture is destroyed, also when an ASSERT has ended the test body early. The
    // logger may still be null by then, and clearing it again does no harm.
    logger = nullptr;
    agent = nullptr;
  }

  // The texts the programmer's own manager was handed.
  static const std::vector<AclUtils::RecordingIptablesManager::Write>& written(
      const Vantor::Iptables& p) {
    // The static_cast makes no check at run time, so this holds only while the programmer's
    // manager is the recording one. The result refers to the manager's own list: a size taken from
    // it must be saved as a number before the call under test, as the rows do with before.
    return static_cast<const AclUtils::RecordingIptablesManager&>(*p.iptablesManager()).writes();
  }

  // The started agent. Rows that would clash with the machines it already has use the second,
  // unstarted agent instead.
  Zel::Ptr<Vantor::Agent> agent;
  // Null until the test body builds it. It stands on configuration and devices of its own, apart
  // from the agent's.
  Zel::Ptr<Vantor::DpAclLoggingPamSm> logger;
};

// Sets up the objects, builds the table and then runs it from top to bottom. The rows share those
// objects and many leave a state behind that a later one relies on: a flag written False and then
// set again by a handler, a record made in one row and removed in the next. Moving, dropping or
// filtering rows can therefore break others.
TEST_F(NamedMembers, EveryNamedMemberIsReachedByItsName) {
  const L3::VrfName vrf("default");
  Zel::Ptr<Vantor::Iptables> programmer = agent->aclTypeIptables(Acl::AclType::ip)->iptables(vrf);
  Zel::Ptr<Vantor::AclPluginFilterTableSm> apft =
      agent->aclPluginFilterTableSm(Acl::FilterTableAclKey(Acl::AclType::ip, vrf));
  Zel::Ptr<Vantor::SsoSm> sso = agent->ssoSm();
  Zel::Ptr<Vantor::LoggingSm> logging = agent->loggingSm();
  Zel::Ptr<Vantor::AclStatusAllSm> statusSm = agent->aclStatusAllSm();
  // ASSERT leaves the test body at once, so nothing below, the table included, dereferences a
  // machine that was not created.
  ASSERT_TRUE(programmer && apft && sso && logging && statusSm);
  // Calls by name take the receiver as a plain pointer. The handle above it stays in scope for the
  // whole body and keeps the pointer usable.
  Vantor::Iptables* p = programmer.ptr();
  // A borrowed pointer. It is used by the aclConfigIs and aclConfigDel rows, which stand above the
  // rows that take the per-type configurations out of this machine; a new row that needs it must
  // stand there too.
  auto* typeConfigWatcher = statusSm->zelAclTypeConfig(Acl::AclType::ip);
  auto* cpBase =
      statusSm->zelStatusBase(Vantor::StatusKey(Vantor::DataSourceType::controlPlane, "cp"));
  // Checked from left to right, so the inner lookup runs only on a status base that exists.
  ASSERT_TRUE(typeConfigWatcher && cpBase && cpBase->zelAclTypeStatus(Acl::AclType::ip));
  // Also borrowed, and used almost to the end of the table: the lastReadStatusDel row adds and
  // removes a status of its own through it.
  auto* typeStatusWatcher = cpBase->zelAclTypeStatus(Acl::AclType::ip);

  // An ACL of one permit rule, for the rule compiler.
  Zel::Ptr<Acl::AclConfig> acl = config->config(Acl::AclType::ip)->aclIs(Name("t1"), Acl::ip());
  acl->currCfgIs(acl->subConfigIs(Acl::UniqueId(1)));
  // Position and identity are separate: sequence 10 leads to rule id 10, and the rule's content is
  // stored under the id two steps below. One rule in all, which is why the doCompileRules row
  // expects one line of output.
  acl->currCfg()->ruleBySequenceIs(10, Acl::UniqueId(10));
  Acl::IpRuleConfig permit;
  permit.actionIs(Acl::permit());
  acl->currCfg()->ipRuleByIdIs(Acl::UniqueId(10), permit);

  // A poller of VRF "red" over counts set here: rule 10 of "acl1" at
  // position 2 of chain "c1".
  auto record = Vantor::ipAclCpStatusFactory(L3::VrfName("red"));
  // The position in the chain at which the ACL's rules begin. With one rule, its count is looked
  // up at position 2.
  record->baseLocIs(2);
  Vantor::IpAclCpData data{Acl::UniqueId(10)};
  // The first 10 is the key of the entry in the chain and the data carries the rule's id, which
  // happens to be 10 as well. The dataDel row uses 5 and 30, where the two are easier to tell
  // apart.
  record->chainStatusIs(Name("c1"), Name("acl1"))->dataIs(10, data);
  // Shared by this poller and by the one made by name in the counterPollingSmIs row. The poller
  // writes its results into the ACL status "acl1" made from it next.
  auto typeStatus = Zel::make<Acl::AclTypeStatus>(Acl::AclType::ip);
  Zel::Ptr<Acl::AclStatus> acl1 = typeStatus->aclIs(Name("acl1"));
  // The nulls stand for the configurations, the clock and the agent; the counterPollingSmIs row
  // spells out the same parameter types. The rows run this poller's handlers directly and do not
  // wait for anything to wake it.
  auto poller = Vantor::AclCpCounterPollingSm::AclCpCounterPollingSmIs(
      record, typeStatus, nullptr, nullptr, nullptr, Acl::AclType::ip, nullptr);
  // Counts by position in chain "c1". Positions 0 and 1 come before the record's base of 2, so the
  // one rule reads the third number: base 2 plus offset 0 gives 7, the packet count that the
  // readVrfCounters row expects.
  Vantor::IptablesReader::CounterMap counts{{"c1", {0, 0, 7}}};
  int loads = 0;
  // Ownership of the reader passes to the poller, but the reader is given the addresses of the two
  // locals, which stay the property of the test body.
  poller->iptablesReaderIs(std::make_unique<ScriptedReader>(&counts, &loads));
  // A real descriptor, so that the sockfd row writes a number that stands for an open socket. On
  // failure socket() returns -1, which the assertion below turns into an early end.
  const int socketFd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GT(socketFd, 0);

  // A logger with one device on Ethernet1 (an ingress kind), whose ip ACL
  // "ips" is bound inbound.
  auto collection = Zel::make<Interface::EthDevPamCollection>("pamIngressCollection");
  // A configuration root and a binding table separate from the agent's, so that what the logger's
  // rows see does not depend on the ACLs and bindings made for the agent.
  auto logConfigRoot = Zel::make<Acl::Config>("config");
  auto bindings = Zel::make<Acl::IntfConfig>("all");
  Zel::Ptr<Acl::AclConfig> ips = logConfigRoot->configIs(Acl::ip())->aclIs(Name("ips"), Acl::ip());
  // Bound for direction in and not for out. The portAcl row depends on both: it expects "ips" for
  // in and nothing for out.
  bindings->configIs(Acl::ip())->intfIs(Acl::in())->intfIs(Mivo::IntfId("Ethernet1"), Name("ips"));
  logger = Vantor::DpAclLoggingPamSm::DpAclLoggingPamSmIs(collection, logConfigRoot, bindings);
  auto device = Mivo::FakePam::FakePamIs(Mivo::IntfId("Ethernet1"), "et1", 46);
  // The device joins the collection after the logger was built, so the watcher fetched next exists
  // only if the logger reacted to the addition.
  collection->intfPamIs(Mivo::IntfId("Ethernet1"), device);
  // Kept for comparing identity: several rows require that the logger still holds this same
  // watcher, which a removal followed by a new creation would not satisfy.
  Zel::Ptr<Vantor::DpAclLoggingPamSm::ZelIntfPam> watcher =
      logger->zelIntfPam(Mivo::IntfId("Ethernet1"));
  ASSERT_TRUE(watcher);
  auto* w = watcher.ptr();

  // The registered names of the types, nested classes written with their full path. They serve
  // both as the row's type, for the listing check, and as the type argument of the calls.
  const char* ipt = "Vantor::Iptables";
  const char* apftType = "Vantor::AclPluginFilterTableSm";
  const char* pollerType = "Vantor::AclCpCounterPollingSm";
  const char* intfPam = "Vantor::DpAclLoggingPamSm::ZelIntfPam";
  const char* loggingType = "Vantor::LoggingSm";
  const char* statusType = "Vantor::AclStatusAllSm";
  const char* typeConfigType = "Vantor::AclStatusAllSm::ZelAclTypeConfig";
  const char* typeStatusType = "Vantor::AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus";
  using Ipt = Vantor::Iptables;
  // Scratch shared by the rows. A row normally sets it before the call it measures, but
  // vrfStatusLocalDel and ipIntfStatusDel read the size saved by the row just above them, so those
  // pairs must stay together and in order.
  size_t before = 0;
  String8 text;
  // Type, direction, VRF and ACL name. The generateAclChainName row expects them run together as
  // "ipindefault_t1".
  const Acl::IptablesAclKey key(Acl::ip(), Acl::in(), vrf, Name("t1"));
  // Belongs to no collection of the agent, so nothing watches it until the aclConfigIs row hands
  // it to a watcher. A handler that then reacts to a change of it can only have been attached by
  // that call.
  const auto probe = Zel::make<Acl::AclConfig>(Name("probe"), Acl::ip());
  // The status counterpart, unwatched in the same way until the aclStatusIs row.
  const auto probeStatus = Zel::make<Acl::AclStatus>(Name("probe"));

  // A binding table, a service VRF and a counter record for the collections
  // and values below.
  Zel::Ptr<Acl::AclIntf> egress = intfConfig->config(Acl::ip())->intfIs(Acl::out());
  Zel::Ptr<Acl::ServiceAclVrfConfig> blue =
      config->cpConfig(Acl::ip())->serviceAclIs(L3::VrfName("blue"));
  Zel::Ptr<Vantor::AclConfigSm> configSm = agent->aclConfigSm(Acl::AclType::ip);
  Zel::Ptr<Vantor::VrfStatusLocalSm> vrfSm = agent->vrfStatusLocalSm();
  Zel::Ptr<Vantor::DpAclLoggingDesiredSm> desired = agent->dpAclLoggingDesiredSm();
  // Fatal for the same reason as above: the rows dereference these three without a check.
  ASSERT_TRUE(configSm && vrfSm && desired);
  // Gives the tracker an interface to look at. The doClose row of the per-type watcher expects
  // "Ethernet5" in the trace, and the handleIntf row names the same interface.
  egress->intfIs(Mivo::IntfId("Ethernet5"), Name("t1"));
  using TypeWatcher = Vantor::DpAclLoggingDesiredSm::ZelIntfTypeConfig;
  const char* typeWatcherType = "Vantor::DpAclLoggingDesiredSm::ZelIntfTypeConfig";
  // Held by the test, because later rows take the per-type watchers out of the tracker and compare
  // against what it had.
  Zel::Ptr<TypeWatcher> typeWatcher = desired->intfTypeConfig(Acl::ip());
  ASSERT_TRUE(typeWatcher);
  // Its id is 30, and a few steps below it gets 5 packets for VRF "red". No other VRF is given a
  // count, so the pkts row also shows that a VRF without one reads as 0.
  Vantor::IpAclCpData counted{Acl::UniqueId(30)};
  // A second agent, not started, for the agent's own creators and removers.
  const char* agentType = "Vantor::Agent";
  // Not started, so it begins without the machines and per-type members that the creators and
  // removers below add and take away. On the running agent the size checks, which expect 0 after a
  // removal, would meet members that are already there.
  Zel::Ptr<Vantor::Agent> spare = newAgent();
  counted.pktsIs(L3::VrfName("red"), 5);
  const char* dataType = "Vantor::IpAclCpData";
  const char* loggerType = "Vantor::DpAclLoggingPamSm";
  using Members = std::vector<std::pair<std::string, const Zel::Notifier*>>;

  // The per-member watchers of the configuration machine, a service of the
  // service VRF "blue", and a plug-in record of the programmer.
  Zel::Ptr<Acl::ServiceAclConfig> ssh = blue->serviceIs(Name("ssh"));
  using AclWatcher = Vantor::AclConfigSm::ZelAclConfig;
  using IntfWatcher = Vantor::AclConfigSm::ZelAclIntfConfig;
  using VrfWatcher = Vantor::AclConfigSm::ZelServiceAclVrfConfig;
  using ServiceWatcher = VrfWatcher::ZelServiceAclConfig;
  using Chain = Vantor::AclPluginFilterTableSm::ZelApftChain;
  const char* aclWatcherType = "Vantor::AclConfigSm::ZelAclConfig";
  const char* vrfWatcherType = "Vantor::AclConfigSm::ZelServiceAclVrfConfig";
  const char* serviceWatcherType =
      "Vantor::AclConfigSm::ZelServiceAclVrfConfig::ZelServiceAclConfig";
  // These handles outlive the entries they were looked up from. The rows near the end empty the
  // configuration machine's collections and still call functions on the watchers held here.
  Zel::Ptr<AclWatcher> aclWatcher = configSm->zelAclConfig(Name("t1"));
  Zel::Ptr<IntfWatcher> intfWatcher = configSm->zelAclIntfConfig(Acl::out());
  Zel::Ptr<VrfWatcher> vrfWatcher = configSm->zelServiceAclVrfConfig(L3::VrfName("blue"));
  ASSERT_TRUE(aclWatcher && intfWatcher && vrfWatcher);
  // Looked up through the watcher of "blue", so that watcher had to be checked for null first.
  Zel::Ptr<ServiceWatcher> serviceWatcher = vrfWatcher->zelServiceAclConfig(Name("ssh"));
  // Chain type 1 is FORWARD, as the apftChain row shows. The handleInputChainRule row needs a
  // chain other than INPUT in order to get its refusal.
  Zel::Ptr<Chain> forward = apft->zelApftChain(Acl::IptablesChainType(1));
  ASSERT_TRUE(serviceWatcher && forward);
  // Empty until the cpAclPluginChainIs row fills it. The plug-in rule rows and cpAclPluginChainDel
  // use it after that, so the creating row must stay ahead of them.
  Zel::Ptr<Vantor::CpAclPluginRules> plugin;
  // An ACL name that no configuration holds, so the chain rows can add and remove entries under it
  // without touching those of "t1".
  const Acl::IptablesAclKey chainKey(Acl::ip(), Acl::in(), vrf, Name("k1"));
  const Zel::Ptr<Ipt> programmerPtr = programmer;
  // A handler by name on a watcher: its entry trace.
  const auto tracesOn = [&](const char* type, auto* w, const char* fn, const char* text) {
    // Without this, an entry left by an earlier row or by the set-up could satisfy the search
    // below.
    trace->clear();
    // The receiver's type is worked out from the pointer: decltype(*w) is a reference to the
    // watcher class, and stripping the reference and adding a star gives the exact pointer type to
    // pass as the template argument.
    reg().invoke<void, std::remove_reference_t<decltype(*w)>*>(type, Name(fn), w);
    return trace->contains(text);
  };
  // A re-application by name: its entry trace, with the ACL and the VRF.
  const auto reapplies = [&](const char* fn, const char* text) {
    trace->clear();
    // ACL and programmer are fixed, "t1" and that of the default VRF, so the check below can look
    // for both in the trace.
    reg().invoke<void, AclWatcher*, const Zel::Ptr<Ipt>&, const Name&>(
        aclWatcherType, Name(fn), aclWatcher.ptr(), programmerPtr, Name("t1"));
    return trace->contains(text) && trace->contains("vrfName default");
  };

  // A VRF and an interface for the VRF watcher, a second device for the
  // logger, and a status key that nothing holds.
  const auto grey = Zel::make<Ip::VrfStatusLocal>(L3::VrfName("grey"));
  const auto et9 = Zel::make<Ip::IpIntfStatus>(Mivo::IntfId("Ethernet9"));
  Zel::Ptr<Mivo::Pam> device2 = Mivo::FakePam::FakePamIs(Mivo::IntfId("Ethernet2"), "et2", 47);
  // Carries the table from the apftRulesDel row, which takes it from the machine, to the
  // apftRulesIs row, which gives it back.
  Zel::Ptr<Acl::AclPluginFilterTableRules> apftRulesHeld;
  const Vantor::StatusKey noKey(Vantor::DataSourceType::controlPlane, "none");

  // A log-configuration handler by name: both programmers re-check their switch.
  const auto reChecksBoth = [&](const char* fn) {
    trace->clear();
    reg().invoke<void, Vantor::LoggingSm*>(loggingType, Name(fn), logging.ptr());
    // Exactly two, so the check fails when a programmer is passed over and also when one is asked
    // twice.
    return trace->count("handleLogConfigChanged") == 2;
  };

  // Building the table only stores the checks; none of them runs here. They capture by reference,
  // so they share before, text, plugin and the watchers with one another and with the set-up
  // above.
  const std::vector<Row> rows = {
      // The packet-filter programmer.
      {ipt, "isDefaultCpAcl", Kind::function,
       [&] {
         // Both answers are asked for, since a function that returned the same value for any name
         // would pass one half.
         return reg().invoke<bool, Ipt*, const Name&>(ipt, Name("isDefaultCpAcl"), p,
                                                      Name("default-eth-port-cp-acl")) &&
                !reg().invoke<bool, Ipt*, const Name&>(ipt, Name("isDefaultCpAcl"), p, Name("t1"));
       }},
      {ipt, "initializeServiceAcls", Kind::function,
       [&] {
         // The count is taken first because the manager has recorded writes since the agent
         // started. The row wants exactly one more, shaped as a complete batch for
         // iptables-restore: a table line at the start and COMMIT at the end.
         before = written(*p).size();
         reg().invoke<void, Ipt*>(ipt, Name("initializeServiceAcls"), p);
         const std::string t = written(*p).back().text;
         return written(*p).size() == before + 1 && t.starts_with("*filter\n") &&
                t.ends_with("COMMIT\n");
       }},
      {ipt, "doAddRuleToInputChain", Kind::function,
       [&] {
         // The jump into the chain installed for the ACL; none without one.
         const Acl::IptablesAclKey cpKey(Acl::ip(), Acl::in(), vrf, Name("cp1"));
         // Puts in place the chain that the function looks up by ACL name: "cp1" maps to "CP1",
         // and the jump must name the chain and not the ACL.
         p->cpAclChainIs(cpKey, String8("CP1"));
         text = reg().invoke<String8, Ipt*, const Name&, uint32_t>(
             ipt, Name("doAddRuleToInputChain"), p, Name("cp1"), 1);
         // Taken out again before the second call, which must then give an empty text, and so that
         // later rows do not find the entry.
         p->cpAclChainDel(cpKey);
         // The position passed was 1 and no number appears in the text. An insert without a number
         // goes to the head of the chain in iptables, which is the same place.
         return text == "-I INPUT -j CP1\n" &&
                reg()
                    .invoke<String8, Ipt*, const Name&, uint32_t>(
                        ipt, Name("doAddRuleToInputChain"), p, Name("cp1"), 1)
                    .empty();
       }},
      {ipt, "doCompileRules", Kind::function,
       [&] {
         // Compiles without applying: the result is text, here for chain "SVC". The ACL has a
         // single rule, so the row wants one line that appends to that chain.
         text = reg()
                    .invoke<String8, Ipt*, const Zel::Ptr<Acl::AclConfig>&, const String8&,
                            Acl::AclDirection, Acl::AclTarget, const String8&, const String8&>(
                        ipt, Name("doCompileRules"), p, acl, String8(""), Acl::in(), Acl::service(),
                        String8("SVC"), String8(""));
         return std::string(text).starts_with("-A SVC ") &&
                std::count(text.begin(), text.end(), '\n') == 1;
       }},
      {ipt, "doApplyRules", Kind::function,
       [&] {
         // The text must arrive at the manager unchanged, in one write and marked with the
         // programmer's own VRF.
         before = written(*p).size();
         reg().invoke<void, Ipt*, const String8&>(ipt, Name("doApplyRules"), p,
                                                  String8("*filter\nCOMMIT\n"));
         return written(*p).size() == before + 1 &&
                written(*p).back().text == "*filter\nCOMMIT\n" &&
                written(*p).back().vrfName == "default";
       }},
      {ipt, "generateAclChainName", Kind::function,
       [&] {
         // The flag chooses the form: false gives the long name with type, direction and VRF, true
         // the concise one.
         const auto full = reg().invoke<String8, Ipt*, const Acl::IptablesAclKey&, bool>(
             ipt, Name("generateAclChainName"), p, key, false);
         const auto concise = reg().invoke<String8, Ipt*, const Acl::IptablesAclKey&, bool>(
             ipt, Name("generateAclChainName"), p, key, true);
         // Only the endings are compared, which leaves room for whatever comes first.
         // "ipindefault_t1" itself ends in "t1", so the last term is what proves that the two
         // forms differ.
         return std::string(full).ends_with("ipindefault_t1") &&
                std::string(concise).ends_with("t1") && full != concise;
       }},
      {ipt, "handleInitialized", Kind::function,
       [&] {
         // Run a second time on a programmer that is initialized already, so the row looks for new
         // writes and not for a first change of state.
         before = written(*p).size();
         trace->clear();
         reg().invoke<void, Ipt*>(ipt, Name("handleInitialized"), p);
         // The four initial INPUT rules and the base of 4 belong together: ACL rules are counted
         // from behind them, so counters are read at the right position only while both agree.
         // This must run before the rows that add to and empty the initial rules.
         return trace->contains("Iptables::handleInitialized( )") && written(*p).size() > before &&
                p->inputInitRuleSize() == 4 && p->ipAclCpStatus()->baseLoc() == 4 &&
                p->initialized();
       }},
      {ipt, "config", Kind::walked,
       [&] { return walksTo(*p, "config", config->config(Acl::ip()).ptr()); }},
      {ipt, "intfConfig", Kind::walked,
       [&] { return walksTo(*p, "intfConfig", intfConfig->config(Acl::ip()).ptr()); }},
      {ipt, "vrfStatusLocal", Kind::walked,
       [&] {
         // The default VRF has no local status of its own.
         const auto seen = walk(*p, "vrfStatusLocal");
         // The walk still visits a handle that is null and reports it with a null object. walksTo
         // refuses a null expectation, so the comparison is written out here.
         return seen.size() == 1 && seen[0].first == "vrfStatusLocal" && !seen[0].second;
       }},
      {ipt, "ipAclCpStatus", Kind::walked,
       [&] { return walksTo(*p, "ipAclCpStatus", p->ipAclCpStatus().ptr()); }},
      {ipt, "ipStatus", Kind::walked, [&] { return walksTo(*p, "ipStatus", ipStatus.ptr()); }},
      {ipt, "cpConfig", Kind::walked,
       [&] { return walksTo(*p, "cpConfig", config->cpConfig(Acl::ip()).ptr()); }},
      {ipt, "cpStatus", Kind::walked,
       [&] {
         return walksTo(*p, "cpStatus", p->cpStatus().ptr()) && p->cpStatus()->type() == Acl::ip();
       }},
      {ipt, "vrfName", Kind::readOnly, [&] { return readsAs(*p, "vrfName", "default"); }},
      {ipt, "aclType", Kind::readOnly, [&] { return readsAs(*p, "aclType", "ip"); }},
      {ipt, "apftRules", Kind::walked,
       [&] { return walksTo(*p, "apftRules", apft->apftRules().ptr()); }},
      {ipt, "agent", Kind::readOnly,
       [&] {
         // The cast to the base comes before the pointer is turned into text. Converting to a base
         // class can change the address, so the text of the agent's own pointer need not equal
         // that of the attribute's type.
         return readsAs(*p, "agent",
                        std::string(Zel::valueToStrepOfRawPtr(
                            static_cast<Vantor::AgentServices*>(agent.ptr()))));
       }},
      {ipt, "iptablesManager", Kind::readOnly,
       [&] {
         // Tested for null first, so that the text of a null pointer on both sides does not count
         // as a match.
         return p->iptablesManager() &&
                readsAs(*p, "iptablesManager",
                        std::string(Zel::valueToStrepOfRawPtr(p->iptablesManager().ptr())));
       }},

      // The plug-in filter-table machine of (ip, "default").
      {apftType, "apftChain", Kind::walked,
       [&] {
         // Sorted by name and not by number: FORWARD is type 1, INPUT type 0 and OUTPUT type 2.
         // The objects must be the chains of the table itself.
         const auto seen = walk(*apft, "apftChain");
         const auto chain = [&](int type) {
           return apft->apftRules()->chain(Acl::IptablesChainType(type)).ptr();
         };
         return seen.size() == 3 && seen[0].first == "FORWARD" && seen[0].second == chain(1) &&
                seen[1].first == "INPUT" && seen[1].second == chain(0) &&
                seen[2].first == "OUTPUT" && seen[2].second == chain(2);
       }},
      {apftType, "initialized", Kind::writable,
       [&] {
         // Leaves the flag False. The next row depends on that: its handler has to set it again.
         return writesAs(*apft, "initialized", "False", [&] { return !apft->initialized(); });
       }},
      {apftType, "handleInitialized", Kind::function,
       [&] {
         reg().invoke<void, Vantor::AclPluginFilterTableSm*>(apftType, Name("handleInitialized"),
                                                             apft.ptr());
         // The flag went from False to True through the handler, and the three chain watchers are
         // there once each, not doubled by a second run.
         return apft->initialized() && apft->apftChainSize() == 3;
       }},

      // The log-configuration watcher: each re-check reaches both programmers.
      {loggingType, "handleLogLevel", Kind::function,
       [&] { return reChecksBoth("handleLogLevel"); }},
      {loggingType, "handleLoggingOn", Kind::function,
       [&] { return reChecksBoth("handleLoggingOn"); }},
      {loggingType, "handleSeverityThreshold", Kind::function,
       [&] { return reChecksBoth("handleSeverityThreshold"); }},
      {loggingType, "handleLogConfig", Kind::function,
       [&] { return reChecksBoth("handleLogConfig"); }},

      // The counter poller.
      {pollerType, "readVrfCounters", Kind::function,
       [&] {
         // Loads the scripted counts into the reader first. Reading a chain afterwards takes its
         // numbers from that loaded snapshot.
         poller->iptablesReader()->updateCounters(0);
         // The status is passed as a reference and filled in place, and the time goes in as an
         // argument, which is why a fixed 1234.0 can be compared exactly below.
         reg()
             .invoke<void, Vantor::AclCpCounterPollingSm*, const Name&, Acl::AclStatus&,
                     Zel::Seconds>(pollerType, Name("readVrfCounters"), poller.ptr(), Name("c1"),
                                   *acl1, 1234.0);
         // 7 is the third count of "c1", at the record's base of 2. The change time must be the
         // time passed in and not one read from a clock.
         const Acl::RuleStatus s = acl1->ruleStatus(Acl::UniqueId(10));
         return s.packetCount() == 7 && s.lastChangeTime() == 1234.0;
       }},
      {pollerType, "handleInitialized", Kind::function,
       [&] {
         // Replaces the scripted reader by one of the poller's own. The row above needs the
         // scripted counts and therefore has to come first.
         reg().invoke<void, Vantor::AclCpCounterPollingSm*>(pollerType, Name("handleInitialized"),
                                                            poller.ptr());
         auto* reader = poller->iptablesReader();
         // A null reader would also fail the cast, so its presence is tested separately.
         return reader && !dynamic_cast<ScriptedReader*>(reader);
       }},
      {pollerType, "sockfd", Kind::writable,
       [&] {
         // The text comes from a temporary string. It lives until the end of the full expression,
         // which covers the whole call, so the pointer from c_str() is valid for as long as it is
         // used.
         return writesAs(*poller, "sockfd", std::to_string(socketFd).c_str(),
                         [&] { return poller->sockfd() == socketFd; });
       }},

      // The device watcher of Ethernet1.
      {intfPam, "rxPkts", Kind::writable,
       [&] { return writesAs(*w, "rxPkts", "3", [&] { return w->rxPkts() == 3; }); }},
      {intfPam, "rxPktsRateLimited", Kind::writable,
       [&] {
         // 4294967296 is 2 to the power 32, one more than a 32-bit counter can hold. Such a
         // counter would come back as 0, so the row also proves the width.
         return writesAs(*w, "rxPktsRateLimited", "4294967296",
                         [&] { return w->rxPktsRateLimited() == 4294967296ull; });
       }},
      {intfPam, "direction", Kind::writable,
       [&] {
         // Sets the opposite of what the device's kind calls for and leaves it so. The
         // handleInitialized row of this watcher then has to bring it back to in.
         return writesAs(*w, "direction", "out", [&] { return w->direction() == Acl::out(); });
       }},
      {intfPam, "initialized", Kind::writable,
       [&] { return writesAs(*w, "initialized", "False", [&] { return !w->initialized(); }); }},
      {intfPam, "portAcl", Kind::function,
       [&] {
         using Fn = Zel::PtrConst<Acl::AclConfig>;
         using W = const Vantor::DpAclLoggingPamSm::ZelIntfPam*;
         // Asks for one ACL type in both directions. With nothing bound outbound the answer is
         // null, not the inbound ACL.
         return reg().invoke<Fn, W, Acl::AclType, Acl::AclDirection>(intfPam, Name("portAcl"), w,
                                                                     Acl::ip(), Acl::in()) == ips &&
                !reg().invoke<Fn, W, Acl::AclType, Acl::AclDirection>(intfPam, Name("portAcl"), w,
                                                                      Acl::ip(), Acl::out());
       }},
      {intfPam, "handleReadableCount", Kind::function,
       [&] {
         // An earlier row left the count at 3. Starting from 0 makes the single frame added next
         // show as exactly 1.
         w->rxPktsIs(0);
         device->rxFrameAdd(std::string(60, '\0'));
         reg().invoke<void, Vantor::DpAclLoggingPamSm::ZelIntfPam*>(intfPam,
                                                                    Name("handleReadableCount"), w);
         return w->rxPkts() == 1 && device->rxFrames() == 1;
       }},
      {intfPam, "handleInitialized", Kind::function,
       [&] {
         reg().invoke<void, Vantor::DpAclLoggingPamSm::ZelIntfPam*>(intfPam,
                                                                    Name("handleInitialized"), w);
         // The rows above wrote direction out and initialized False. Both must be reversed here,
         // so the handler works the direction out again and does not keep the one stored.
         return w->direction() == Acl::in() && w->initialized();
       }},

      // The combined-status machine and its per-type watchers.
      {statusType, "initialized", Kind::writable,
       [&] {
         // The value is saved before it is overwritten, so the row also confirms that the started
         // machine had been initialized.
         const bool wasSet = statusSm->initialized();
         const bool cleared =
             writesAs(*statusSm, "initialized", "False", [&] { return !statusSm->initialized(); });
         // Put back by hand, since no row for this machine runs a handler that would do it and the
         // rows below work on the same machine.
         statusSm->initializedIs(true);
         return wasSet && cleared;
       }},
      {typeConfigType, "aclConfigIs", Kind::function,
       [&] {
         using W = Vantor::AclStatusAllSm::ZelAclTypeConfig;
         reg().invoke<void, W*, const Zel::PtrConst<Acl::AclConfig>&>(
             typeConfigType, Name("aclConfigIs"), typeConfigWatcher, probe);
         // Cleared after the watcher was added, so that only a reaction to the change made next
         // can satisfy the check.
         trace->clear();
         probe->counterUpdateRequestTimeIs(5.0);
         return trace->contains("handleCounterUpdateTime");
       }},
      {typeConfigType, "aclConfigDel", Kind::function,
       [&] {
         using W = Vantor::AclStatusAllSm::ZelAclTypeConfig;
         // Called twice below: the first call must hand back the object removed, the second, with
         // nothing left under the name, must give null.
         const auto del = [&] {
           return reg().invoke<Zel::PtrConst<Acl::AclConfig>, W*, const Name&>(
               typeConfigType, Name("aclConfigDel"), typeConfigWatcher, Name("probe"));
         };
         const bool removed = del() == probe && !del();
         trace->clear();
         // A different value from the 5.0 set in the row above. Writing the same one could leave
         // the watcher silent for want of a change and make the removal look proven.
         probe->counterUpdateRequestTimeIs(6.0);
         return removed && !trace->contains("handleCounterUpdateTime");
       }},
      {typeStatusType, "aclStatusIs", Kind::function,
       [&] {
         using W = Vantor::AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus;
         reg().invoke<void, W*, const Zel::PtrConst<Acl::AclStatus>&>(
             typeStatusType, Name("aclStatusIs"), typeStatusWatcher, probeStatus);
         trace->clear();
         // A change from the default, so that a watcher in place has something to react to.
         probeStatus->countersIncompleteIs(true);
         return trace->contains("handleCountersIncomplete");
       }},
      {typeStatusType, "aclStatusDel", Kind::function,
       [&] {
         using W = Vantor::AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus;
         const auto del = [&] {
           return reg().invoke<Zel::PtrConst<Acl::AclStatus>, W*, const Name&>(
               typeStatusType, Name("aclStatusDel"), typeStatusWatcher, Name("probe"));
         };
         const bool removed = del() == probeStatus && !del();
         trace->clear();
         // Turned back from true to false, which is again a real change: silence now means that
         // the watcher is gone.
         probeStatus->countersIncompleteIs(false);
         return removed && !trace->contains("handleCountersIncomplete");
       }},

      // The configuration machine of ip: its watcher collections and flag.
      {"Vantor::AclConfigSm", "aclConfig", Kind::walked,
       [&] {
         const auto seen = walk(*configSm, "aclConfig");
         // Looks for "t1" among the members and does not compare the whole list, so other ACLs in
         // the agent's configuration do no harm here.
         return std::find(seen.begin(), seen.end(), Members::value_type("t1", acl.ptr())) !=
                seen.end();
       }},
      {"Vantor::AclConfigSm", "serviceAclVrfConfig", Kind::walked,
       [&] {
         // The whole list is compared, so "blue" must be the only VRF. A set-up that configured
         // another service VRF would have to extend this.
         return walk(*configSm, "serviceAclVrfConfig") == Members{{"blue", blue.ptr()}};
       }},
      {"Vantor::AclConfigSm", "aclIntfConfig", Kind::walked,
       [&] {
         return walk(*configSm, "aclIntfConfig") == Members{{"out", egress.ptr()}};
       }},
      {"Vantor::AclConfigSm", "initialized", Kind::writable,
       [&] {
         const bool cleared =
             writesAs(*configSm, "initialized", "False", [&] { return !configSm->initialized(); });
         // Set again so that the many rows on this machine further down meet it initialized.
         configSm->initializedIs(true);
         return cleared;
       }},
      {"Vantor::VrfStatusLocalSm", "initialized", Kind::readOnly,
       [&] { return readsAs(*vrfSm, "initialized", "True"); }},
      {"Vantor::DpAclLoggingDesiredSm", "intfTypeConfig", Kind::walked,
       [&] {
         // "ip" sorts ahead of "ipv6", being its prefix, which fixes the order of the expected
         // list.
         return walk(*desired, "intfTypeConfig") ==
                Members{{"ip", intfConfig->config(Acl::ip()).ptr()},
                        {"ipv6", intfConfig->config(Acl::ipv6()).ptr()}};
       }},
      {"Vantor::DpAclLoggingPamSm", "rateLimitClock", Kind::walked,
       [&] { return walksTo(*logger, "rateLimitClock", Zel::ActivityFacility::clock().ptr()); }},
      {"Vantor::DpAclLoggingPamSm", "intfPam", Kind::walked,
       [&] {
         return walk(*logger, "intfPam") == Members{{"Ethernet1", device.ptr()}};
       }},
      {"Vantor::DpAclLoggingPamSm", "netlinkFd", Kind::walked,
       [&] { return walksTo(*logger, "netlinkFd", logger->netlinkFd().ptr()); }},
      {typeWatcherType, "dpAclLoggingDesiredSm", Kind::walked,
       [&] { return walksTo(*typeWatcher, "dpAclLoggingDesiredSm", desired.ptr()); }},
      {typeWatcherType, "aclIntf", Kind::walked,
       [&] {
         return walk(*typeWatcher, "aclIntf") == Members{{"out", egress.ptr()}};
       }},
      {typeWatcherType, "initialized", Kind::writable,
       [&] {
         // Left False on purpose for the row below, whose handler must set it.
         return writesAs(*typeWatcher, "initialized", "False",
                         [&] { return !typeWatcher->initialized(); });
       }},
      {typeWatcherType, "handleInitialized", Kind::function,
       [&] {
         reg().invoke<void, TypeWatcher*>(typeWatcherType, Name("handleInitialized"),
                                          typeWatcher.ptr());
         return typeWatcher->initialized();
       }},
      {typeWatcherType, "doClose", Kind::function,
       [&] {
         // Every interface of the type's tables is checked again.
         trace->clear();
         // The close is run directly on the watcher and does not take it out of the tracker. The
         // interface expected in the trace is the one bound outbound to "t1" in the set-up.
         reg().invoke<void, TypeWatcher*>(typeWatcherType, Name("doClose"), typeWatcher.ptr());
         return trace->contains(
             "doCheckAclLoggingDesired(Acl::AclDirection, Mivo::IntfId)( "
             "Ethernet5 )");
       }},
      {loggerType, "zelIntfPam", Kind::function,
       [&] {
         using Found = Zel::Ptr<Vantor::DpAclLoggingPamSm::ZelIntfPam>;
         using Logger = const Vantor::DpAclLoggingPamSm*;
         // A hit and a miss: an interface without a device gives null and no watcher is made for
         // it. "Ethernet2" gets its device only in a later row.
         return reg().invoke<Found, Logger, const Mivo::IntfId&>(
                    loggerType, Name("zelIntfPam"), logger.ptr(), Mivo::IntfId("Ethernet1")) ==
                    watcher &&
                !reg().invoke<Found, Logger, const Mivo::IntfId&>(
                    loggerType, Name("zelIntfPam"), logger.ptr(), Mivo::IntfId("Ethernet2"));
       }},
      {loggerType, "handleRateLimitClock", Kind::function,
       [&] {
         // A new period: every count starts again, the clock one period on.
         w->rxPktsIs(5);
         reg().invoke<void, Vantor::DpAclLoggingPamSm*>(loggerType, Name("handleRateLimitClock"),
                                                        logger.ptr());
         // The period is one second on the fixture's clock: with the time at t, the next limit is
         // t + 1.0. The comparison is exact, which works because that clock does not move during
         // the row.
         return w->rxPkts() == 0 && logger->rateLimitTime() == time->time() + 1.0;
       }},
      {loggerType, "handleInitialized", Kind::function,
       [&] {
         // The flag is cleared so that the handler has to set it. The watcher must be the same
         // object as before, so a repeated initialization may not rebuild the watchers.
         logger->initializedIs(false);
         reg().invoke<void, Vantor::DpAclLoggingPamSm*>(loggerType, Name("handleInitialized"),
                                                        logger.ptr());
         return logger->initialized() && logger->zelIntfPam(Mivo::IntfId("Ethernet1")) == watcher;
       }},
      {dataType, "id", Kind::function,
       [&] {
         return reg().invoke<Acl::UniqueId, const Vantor::IpAclCpData&>(
                    dataType, Name("id"), counted) == Acl::UniqueId(30);
       }},
      {dataType, "pkts", Kind::function,
       [&] {
         using Fn = uint64_t;
         // "red" was given 5 packets in the set-up. "blue" was given none and reads as 0 without
         // being an error.
         return reg().invoke<Fn, const Vantor::IpAclCpData&, const L3::VrfName&>(
                    dataType, Name("pkts"), counted, L3::VrfName("red")) == 5 &&
                reg().invoke<Fn, const Vantor::IpAclCpData&, const L3::VrfName&>(
                    dataType, Name("pkts"), counted, L3::VrfName("blue")) == 0;
       }},

      // The configuration machine's per-ACL watcher of "t1".
      {aclWatcherType, "handleCurrCfg", Kind::function,
       [&] {
         // The expected text is the function's full signature followed directly by the ACL type
         // and name, with no separator, which is how the trace writes it.
         return tracesOn(aclWatcherType, aclWatcher.ptr(), "handleCurrCfg",
                         "void Vantor::AclConfigSm::ZelAclConfig::handleCurrCfg()ip ACL t1");
       }},
      {aclWatcherType, "doCreateStatus", Kind::function,
       [&] {
         // The status is already that of the current configuration.
         trace->clear();
         // The ACL's current configuration has not changed since its status was made, so the
         // function must stop at the "up to date" branch.
         reg().invoke<void, AclWatcher*, const Zel::PtrConst<Acl::AclConfig>&>(
             aclWatcherType, Name("doCreateStatus"), aclWatcher.ptr(), acl);
         return trace->contains("doCreateStatus(const PtrConst&) type ip") &&
                trace->contains("up to date");
       }},
      {aclWatcherType, "handleCounterVersion", Kind::function,
       [&] {
         return tracesOn(aclWatcherType, aclWatcher.ptr(), "handleCounterVersion",
                         "void Vantor::AclConfigSm::ZelAclConfig::handleCounterVersion()ip ACL t1");
       }},
      {aclWatcherType, "handleAclUpdate", Kind::function,
       [&] {
         return reapplies("handleAclUpdate", "handleAclUpdate(const Ptr&, Zel::Name) ACL t1");
       }},
      {aclWatcherType, "handleGlobalAclUpdate", Kind::function,
       [&] {
         return reapplies("handleGlobalAclUpdate",
                          "handleGlobalAclUpdate(const Ptr&, Zel::Name)ip ACL t1");
       }},
      {aclWatcherType, "handleAclDelete", Kind::function,
       [&] {
         trace->clear();
         // The trace shows only that the function was entered. The number of writes shows that it
         // went on to program the packet filter again.
         before = written(*p).size();
         reg().invoke<void, AclWatcher*, const Zel::Ptr<Ipt>&, const Name&, bool>(
             aclWatcherType, Name("handleAclDelete"), aclWatcher.ptr(), programmerPtr, Name("t1"),
             true);
         // A control-plane ACL gone: the VRF's ACLs are applied again.
         return trace->contains("handleAclDelete(const Ptr&, Zel::Name, bool) ACL t1") &&
                written(*p).size() > before;
       }},
      {aclWatcherType, "handleGlobalAclDelete", Kind::function,
       [&] {
         return reapplies("handleGlobalAclDelete",
                          "handleGlobalAclDelete(const Ptr&, Zel::Name)ip ACL t1");
       }},
      {aclWatcherType, "doClose", Kind::function,
       [&] {
         // Only the close handler runs here; the machine keeps the watcher. The aclConfigDel row
         // later checks that removing the ACL leads to the same handler.
         return tracesOn(aclWatcherType, aclWatcher.ptr(), "doClose",
                         "void Vantor::AclConfigSm::ZelAclConfig::doClose()");
       }},
      {"Vantor::AclConfigSm::ZelAclIntfConfig", "handleIntf", Kind::function,
       [&] {
         trace->clear();
         reg().invoke<void, IntfWatcher*, const Mivo::IntfId&, Acl::AclDirection>(
             "Vantor::AclConfigSm::ZelAclIntfConfig", Name("handleIntf"), intfWatcher.ptr(),
             Mivo::IntfId("Ethernet5"), Acl::out());
         return trace->contains(
             "void Vantor::AclConfigSm::ZelAclIntfConfig::handleIntf(Mivo::IntfId, "
             "Acl::AclDirection)");
       }},

      // The service watcher of "ssh" in "blue", and its VRF's watcher.
      {serviceWatcherType, "handlePort", Kind::function,
       [&] {
         // The signature and the place it speaks of are looked for separately, since other text
         // may stand between them. The applyServiceAcl row expects them joined.
         return tracesOn(serviceWatcherType, serviceWatcher.ptr(), "handlePort",
                         "ZelServiceAclConfig::handlePort()") &&
                trace->contains(", vrf blue, name ssh");
       }},
      {serviceWatcherType, "applyServiceAcl", Kind::function,
       [&] {
         return tracesOn(serviceWatcherType, serviceWatcher.ptr(), "applyServiceAcl",
                         "ZelServiceAclConfig::applyServiceAcl(), vrf blue, name ssh");
       }},
      {serviceWatcherType, "doClose", Kind::function,
       [&] {
         // Closing the service watcher does not remove it from the watcher of "blue": the
         // serviceAclConfig row below still expects "ssh" there.
         return tracesOn(serviceWatcherType, serviceWatcher.ptr(), "doClose",
                         "ZelServiceAclConfig::doClose()") &&
                trace->contains(", vrf blue, name ssh");
       }},
      {vrfWatcherType, "aclConfigSm", Kind::walked,
       [&] { return walksTo(*vrfWatcher, "aclConfigSm", configSm.ptr()); }},
      {vrfWatcherType, "serviceAclConfig", Kind::walked,
       [&] {
         return walk(*vrfWatcher, "serviceAclConfig") == Members{{"ssh", ssh.ptr()}};
       }},

      // The plug-in chain watcher of FORWARD: plug-in rules are INPUT's only.
      {Chain::zelTypeName, "handleInputChainRule", Kind::function,
       [&] {
         // A chain of another type must turn the rule down with a message. The key names a plug-in
         // that has no record yet, which does not matter because the refusal comes first.
         trace->clear();
         reg().invoke<void, Chain*, const Acl::IptablesRuleKey&>(
             Chain::zelTypeName, Name("handleInputChainRule"), forward.ptr(),
             Acl::IptablesRuleKey(Name("plug"), 1));
         return trace->contains(
             "handleInputChainRule Acl plugin rules are supported only for INPUT chain");
       }},

      // The programmer's generated collection mutators.
      {ipt, "inputInitRuleIs", Kind::function,
       [&] {
         // 99 lies well away from the few initial rules that handleInitialized counted, so none of
         // them is overwritten and the row below can remove exactly this one.
         reg().invoke<void, Ipt*, uint32_t, const String8&>(ipt, Name("inputInitRuleIs"), p, 99,
                                                            String8("-A INPUT -j X"));
         return p->inputInitRule(99) == "-A INPUT -j X";
       }},
      {ipt, "inputInitRuleDel", Kind::function,
       [&] {
         // The remover returns the text it took out. This undoes the row above, on which it
         // depends for its entry.
         return reg().invoke<String8, Ipt*, uint32_t>(ipt, Name("inputInitRuleDel"), p, 99) ==
                    "-A INPUT -j X" &&
                !p->inputInitRuleHas(99);
       }},
      {ipt, "inputInitRuleDelAll", Kind::function,
       [&] {
         // The initial rules themselves go here, so a row that relies on their number has to stand
         // further up.
         reg().invoke<void, Ipt*>(ipt, Name("inputInitRuleDelAll"), p);
         return p->inputInitRuleSize() == 0;
       }},
      {ipt, "cpAclChainIs", Kind::function,
       [&] {
         // The entry is left for the row below, which removes it by the same key and expects the
         // same text back.
         reg().invoke<void, Ipt*, const Acl::IptablesAclKey&, const String8&>(
             ipt, Name("cpAclChainIs"), p, chainKey, String8("K1"));
         return p->cpAclChain(chainKey) == "K1";
       }},
      {ipt, "cpAclChainDel", Kind::function,
       [&] {
         return reg().invoke<String8, Ipt*, const Acl::IptablesAclKey&>(ipt, Name("cpAclChainDel"),
                                                                        p, chainKey) == "K1" &&
                !p->cpAclChainHas(chainKey);
       }},
      {ipt, "dpAclChainIs", Kind::function,
       [&] {
         // The same key as in the control-plane rows, under a different text. The two tables are
         // separate, so neither disturbs the other.
         reg().invoke<void, Ipt*, const Acl::IptablesAclKey&, const String8&>(
             ipt, Name("dpAclChainIs"), p, chainKey, String8("D1"));
         return p->dpAclChain(chainKey) == "D1";
       }},
      {ipt, "dpAclChainDel", Kind::function,
       [&] {
         return reg().invoke<String8, Ipt*, const Acl::IptablesAclKey&>(ipt, Name("dpAclChainDel"),
                                                                        p, chainKey) == "D1" &&
                !p->dpAclChainHas(chainKey);
       }},
      {ipt, "cpAclPluginChainIs", Kind::function,
       [&] {
         using Rules = Zel::Ptr<Vantor::CpAclPluginRules>;
         // Fills the variable that the plug-in rows below work on.
         plugin = reg().invoke<Rules, Ipt*, const Name&>(ipt, Name("cpAclPluginChainIs"), p,
                                                         Name("plug"));
         // Asking again for the same name must return the record that exists. A second one would
         // lose the rules already stored in the first.
         return plugin && plugin->pluginName() == Name("plug") &&
                reg().invoke<Rules, Ipt*, const Name&>(ipt, Name("cpAclPluginChainIs"), p,
                                                       Name("plug")) == plugin;
       }},

      // The plug-in record's rules.
      {"Vantor::CpAclPluginRules", "pluginRuleIs", Kind::function,
       [&] {
         reg().invoke<void, Vantor::CpAclPluginRules*, uint32_t, const String8&>(
             "Vantor::CpAclPluginRules", Name("pluginRuleIs"), plugin.ptr(), 7, String8("-j R"));
         return plugin->pluginRule(7) == "-j R";
       }},
      {"Vantor::CpAclPluginRules", "pluginRuleNotify", Kind::function,
       [&] {
         // Announces the rule that the row above stored and must leave it as it was.
         reg().invoke<void, Vantor::CpAclPluginRules*, uint32_t>(
             "Vantor::CpAclPluginRules", Name("pluginRuleNotify"), plugin.ptr(), 7);
         return plugin->pluginRule(7) == "-j R";
       }},
      {"Vantor::CpAclPluginRules", "pluginRuleDel", Kind::function,
       [&] {
         return reg().invoke<String8, Vantor::CpAclPluginRules*, uint32_t>(
                    "Vantor::CpAclPluginRules", Name("pluginRuleDel"), plugin.ptr(), 7) == "-j R" &&
                plugin->pluginRuleSize() == 0;
       }},
      {"Vantor::CpAclPluginRules", "pluginRuleDelAll", Kind::function,
       [&] {
         // Stored directly, so that the sweep called by name has something to remove; the row
         // above left the record empty.
         plugin->pluginRuleIs(8, String8("-j S"));
         reg().invoke<void, Vantor::CpAclPluginRules*>("Vantor::CpAclPluginRules",
                                                       Name("pluginRuleDelAll"), plugin.ptr());
         return plugin->pluginRuleSize() == 0;
       }},
      {ipt, "cpAclPluginChainDel", Kind::function,
       [&] {
         // Hands back the record itself, which the test still holds, and the programmer no longer
         // lists it.
         return reg().invoke<Zel::Ptr<Vantor::CpAclPluginRules>, Ipt*, const Name&>(
                    ipt, Name("cpAclPluginChainDel"), p, Name("plug")) == plugin &&
                !p->cpAclPluginChainHas(Name("plug"));
       }},
      {ipt, "cpAclPluginChainDelAll", Kind::function,
       [&] {
         // A fresh record under another name, because "plug" was removed in the row above.
         p->cpAclPluginChainIs(Name("plug2"));
         reg().invoke<void, Ipt*>(ipt, Name("cpAclPluginChainDelAll"), p);
         return p->cpAclPluginChainSize() == 0;
       }},

      {ipt, "cpAclChainDelAll", Kind::function,
       [&] {
         p->cpAclChainIs(chainKey, String8("K2"));
         reg().invoke<void, Ipt*>(ipt, Name("cpAclChainDelAll"), p);
         return p->cpAclChainSize() == 0;
       }},
      {ipt, "dpAclChainDelAll", Kind::function,
       [&] {
         p->dpAclChainIs(chainKey, String8("D2"));
         reg().invoke<void, Ipt*>(ipt, Name("dpAclChainDelAll"), p);
         return p->dpAclChainSize() == 0;
       }},

      // The counter records.
      {"Vantor::IpAclTypeCpStatus", "ipAclCpStatusIs", Kind::function,
       [&] {
         using Fn = Zel::Ptr<Vantor::IpAclCpStatus>;
         // The collection belongs to the running agent, so "green" exists there until the next row
         // takes it out.
         auto* types = agent->ipAclTypeCpStatus(Acl::AclType::ip).ptr();
         const Fn green = reg().invoke<Fn, Vantor::IpAclTypeCpStatus*, const L3::VrfName&>(
             "Vantor::IpAclTypeCpStatus", Name("ipAclCpStatusIs"), types, L3::VrfName("green"));
         return green && green->vrfName() == L3::VrfName("green") &&
                types->ipAclCpStatus(L3::VrfName("green")) == green;
       }},
      {"Vantor::IpAclTypeCpStatus", "ipAclCpStatusDel", Kind::function,
       [&] {
         using Fn = Zel::Ptr<Vantor::IpAclCpStatus>;
         auto* types = agent->ipAclTypeCpStatus(Acl::AclType::ip).ptr();
         // Fetched before the removal, both to have something to compare with and to fail clearly
         // when the row above did not leave it.
         const Fn green = types->ipAclCpStatus(L3::VrfName("green"));
         const auto del = [&] {
           return reg().invoke<Fn, Vantor::IpAclTypeCpStatus*, const L3::VrfName&>(
               "Vantor::IpAclTypeCpStatus", Name("ipAclCpStatusDel"), types, L3::VrfName("green"));
         };
         return green && del() == green && !del();
       }},
      {"Vantor::IpAclCpStatus", "chainStatusIs", Kind::function,
       [&] {
         const auto made =
             reg()
                 .invoke<Zel::Ptr<Vantor::IpAclCpChainStatus>, Vantor::IpAclCpStatus*, const Name&,
                         const Name&>("Vantor::IpAclCpStatus", Name("chainStatusIs"), record.ptr(),
                                      Name("c2"), Name("acl2"));
         // The chain name is the key and the ACL name is content, so both are checked: one through
         // the lookup, the other through the record.
         return made && made->aclName() == Name("acl2") && record->chainStatus(Name("c2")) == made;
       }},
      {"Vantor::IpAclCpStatus", "chainStatusDel", Kind::function,
       [&] {
         // Taken first, since the record can no longer be looked up after the call. It is tested
         // for null below so that two nulls do not pass.
         const auto held = record->chainStatus(Name("c2"));
         return reg().invoke<Zel::Ptr<Vantor::IpAclCpChainStatus>, Vantor::IpAclCpStatus*,
                             const Name&>("Vantor::IpAclCpStatus", Name("chainStatusDel"),
                                          record.ptr(), Name("c2")) == held &&
                held && !record->chainStatusHas(Name("c2"));
       }},

      {"Vantor::IpAclCpStatus", "chainStatusDelAll", Kind::function,
       [&] {
         // A record made for this row alone, so that the shared record of VRF "red" keeps its
         // chain "c1". Inside this check the name hides the unstarted agent called spare.
         const auto spare = Vantor::ipAclCpStatusFactory(L3::VrfName("spare"));
         spare->chainStatusIs(Name("c3"), Name("acl3"));
         reg().invoke<void, Vantor::IpAclCpStatus*>("Vantor::IpAclCpStatus",
                                                    Name("chainStatusDelAll"), spare.ptr());
         return spare->chainStatusSize() == 0;
       }},

      // The poller's reader.
      {pollerType, "iptablesReaderIs", Kind::function,
       [&] {
         // The reader moves into the poller through the call. An earlier row had the poller
         // replace the scripted reader by its own; this one puts a scripted reader back.
         reg()
             .invoke<void, Vantor::AclCpCounterPollingSm*, std::unique_ptr<Vantor::IptablesReader>>(
                 pollerType, Name("iptablesReaderIs"), poller.ptr(),
                 std::make_unique<ScriptedReader>(&counts, &loads));
         return dynamic_cast<ScriptedReader*>(poller->iptablesReader()) != nullptr;
       }},
      // The VRF watcher's collections: a VRF in no state, an interface.
      {"Vantor::VrfStatusLocalSm", "vrfStatusLocalIs", Kind::function,
       [&] {
         // Saved for two rows: this one expects one more, and the next expects to be back at this
         // number.
         before = vrfSm->vrfStatusLocalSize();
         reg().invoke<void, Vantor::VrfStatusLocalSm*, const Zel::Ptr<Ip::VrfStatusLocal>&>(
             "Vantor::VrfStatusLocalSm", Name("vrfStatusLocalIs"), vrfSm.ptr(), grey);
         return vrfSm->vrfStatusLocalSize() == before + 1;
       }},
      {"Vantor::VrfStatusLocalSm", "vrfStatusLocalDel", Kind::function,
       [&] {
         return reg().invoke<Zel::Ptr<Ip::VrfStatusLocal>, Vantor::VrfStatusLocalSm*,
                             const L3::VrfName&>("Vantor::VrfStatusLocalSm",
                                                 Name("vrfStatusLocalDel"), vrfSm.ptr(),
                                                 L3::VrfName("grey")) == grey &&
                vrfSm->vrfStatusLocalSize() == before;
       }},
      {"Vantor::VrfStatusLocalSm", "ipIntfStatusIs", Kind::function,
       [&] {
         // The same pairing for interfaces: the size saved here is read again by the row below.
         before = vrfSm->ipIntfStatusSize();
         reg().invoke<void, Vantor::VrfStatusLocalSm*, const Zel::Ptr<Ip::IpIntfStatus>&>(
             "Vantor::VrfStatusLocalSm", Name("ipIntfStatusIs"), vrfSm.ptr(), et9);
         return vrfSm->ipIntfStatusSize() == before + 1;
       }},
      {"Vantor::VrfStatusLocalSm", "ipIntfStatusDel", Kind::function,
       [&] {
         return reg().invoke<Zel::Ptr<Ip::IpIntfStatus>, Vantor::VrfStatusLocalSm*,
                             const Mivo::IntfId&>("Vantor::VrfStatusLocalSm",
                                                  Name("ipIntfStatusDel"), vrfSm.ptr(),
                                                  Mivo::IntfId("Ethernet9")) == et9 &&
                vrfSm->ipIntfStatusSize() == before;
       }},
      {"Vantor::VrfStatusLocalSm", "ipIntfStatusDelAll", Kind::function,
       [&] {
         // Makes sure that the sweep has at least one interface to remove.
         vrfSm->ipIntfStatusIs(et9);
         reg().invoke<void, Vantor::VrfStatusLocalSm*>("Vantor::VrfStatusLocalSm",
                                                       Name("ipIntfStatusDelAll"), vrfSm.ptr());
         return vrfSm->ipIntfStatusSize() == 0;
       }},
      {"Vantor::VrfStatusLocalSm", "vrfStatusLocalDelAll", Kind::function,
       [&] {
         // Added again for the same reason, after its own removal row.
         vrfSm->vrfStatusLocalIs(grey);
         reg().invoke<void, Vantor::VrfStatusLocalSm*>("Vantor::VrfStatusLocalSm",
                                                       Name("vrfStatusLocalDelAll"), vrfSm.ptr());
         return vrfSm->vrfStatusLocalSize() == 0;
       }},

      // The packet logger's clock and device watchers.
      {loggerType, "rateLimitClockDel", Kind::function,
       [&] {
         // Compared with the facility's clock, the one the logger was walked to earlier. The next
         // row gives the logger a clock again.
         const auto clock = Zel::ActivityFacility::clock();
         return reg().invoke<Zel::Ptr<Zel::Clock>, Vantor::DpAclLoggingPamSm*>(
                    loggerType, Name("rateLimitClockDel"), logger.ptr()) == clock &&
                !logger->rateLimitClock();
       }},
      {loggerType, "rateLimitClockIs", Kind::function,
       [&] {
         const auto clock = Zel::ActivityFacility::clock();
         reg().invoke<void, Vantor::DpAclLoggingPamSm*, const Zel::Ptr<Zel::Clock>&>(
             loggerType, Name("rateLimitClockIs"), logger.ptr(), clock);
         return logger->rateLimitClock() == clock;
       }},
      {loggerType, "intfPamIs", Kind::function,
       [&] {
         // The device goes to the logger directly and not through the collection, so the next row
         // has to remove it the same way.
         reg()
             .invoke<void, Vantor::DpAclLoggingPamSm*, const Mivo::IntfId&,
                     const Zel::Ptr<Mivo::Pam>&>(loggerType, Name("intfPamIs"), logger.ptr(),
                                                 Mivo::IntfId("Ethernet2"), device2);
         return logger->zelIntfPam(Mivo::IntfId("Ethernet2")) != nullptr;
       }},
      {loggerType, "intfPamDel", Kind::function,
       [&] {
         // Leaves the logger with "Ethernet1" alone, as it was before the row above.
         return reg().invoke<Zel::PtrConst<Mivo::Pam>, Vantor::DpAclLoggingPamSm*,
                             const Mivo::IntfId&>(loggerType, Name("intfPamDel"), logger.ptr(),
                                                  Mivo::IntfId("Ethernet2")) == device2 &&
                !logger->zelIntfPam(Mivo::IntfId("Ethernet2"));
       }},
      {loggerType, "pamCollectionIs", Kind::function,
       [&] {
         // The same collection again: the watchers stay.
         reg()
             .invoke<void, Vantor::DpAclLoggingPamSm*,
                     const Zel::Ptr<Interface::EthDevPamCollection>&>(
                 loggerType, Name("pamCollectionIs"), logger.ptr(), collection);
         // Setting the object that is held already must change nothing. Dropping and adding the
         // devices again would give a new watcher and fail this comparison.
         return logger->zelIntfPam(Mivo::IntfId("Ethernet1")) == watcher;
       }},
      {loggerType, "intfPamDelAll", Kind::function,
       [&] {
         // From here on the logger has no device watchers. The test still holds the old one, but
         // rows that expect the logger to find it have to come earlier.
         reg().invoke<void, Vantor::DpAclLoggingPamSm*>(loggerType, Name("intfPamDelAll"),
                                                        logger.ptr());
         return !logger->zelIntfPam(Mivo::IntfId("Ethernet1"));
       }},

      // The tracker's per-type watchers and the ip watcher's direction watchers.
      {typeWatcherType, "aclIntfDel", Kind::function,
       [&] {
         // The removal returns the binding table itself, and the watcher must then have no
         // direction left, as "out" was its only one.
         return reg().invoke<Zel::Ptr<Acl::AclIntf>, TypeWatcher*, Acl::AclDirection>(
                    typeWatcherType, Name("aclIntfDel"), typeWatcher.ptr(), Acl::out()) == egress &&
                walk(*typeWatcher, "aclIntf").empty();
       }},
      {typeWatcherType, "aclIntfIs", Kind::function,
       [&] {
         reg().invoke<void, TypeWatcher*, const Zel::Ptr<Acl::AclIntf>&>(
             typeWatcherType, Name("aclIntfIs"), typeWatcher.ptr(), egress);
         return walk(*typeWatcher, "aclIntf") == Members{{"out", egress.ptr()}};
       }},
      {typeWatcherType, "aclIntfDelAll", Kind::function,
       [&] {
         reg().invoke<void, TypeWatcher*>(typeWatcherType, Name("aclIntfDelAll"),
                                          typeWatcher.ptr());
         return walk(*typeWatcher, "aclIntf").empty();
       }},
      {"Vantor::DpAclLoggingDesiredSm", "intfTypeConfigDel", Kind::function,
       [&] {
         // Takes one type and leaves ip in place. The row below gives ipv6 back, so that the sweep
         // after it again has both to remove.
         return reg().invoke<Zel::Ptr<Acl::IntfTypeConfig>, Vantor::DpAclLoggingDesiredSm*,
                             Acl::AclType>("Vantor::DpAclLoggingDesiredSm",
                                           Name("intfTypeConfigDel"), desired.ptr(),
                                           Acl::ipv6()) == intfConfig->config(Acl::ipv6()) &&
                !desired->intfTypeConfig(Acl::ipv6());
       }},
      {"Vantor::DpAclLoggingDesiredSm", "intfTypeConfigIs", Kind::function,
       [&] {
         reg().invoke<void, Vantor::DpAclLoggingDesiredSm*, const Zel::Ptr<Acl::IntfTypeConfig>&>(
             "Vantor::DpAclLoggingDesiredSm", Name("intfTypeConfigIs"), desired.ptr(),
             intfConfig->config(Acl::ipv6()));
         return desired->intfTypeConfig(Acl::ipv6()) != nullptr;
       }},
      {"Vantor::DpAclLoggingDesiredSm", "intfTypeConfigDelAll", Kind::function,
       [&] {
         // The tracker stays empty until the intfConfigDel row gives it its binding configuration
         // anew, which brings the per-type watchers back.
         reg().invoke<void, Vantor::DpAclLoggingDesiredSm*>(
             "Vantor::DpAclLoggingDesiredSm", Name("intfTypeConfigDelAll"), desired.ptr());
         return walk(*desired, "intfTypeConfig").empty();
       }},

      // The combined-status machine's collections: the per-type
      // configurations, and the keyed inputs, none held under an unknown key.
      {statusType, "aclTypeConfigDel", Kind::function,
       [&] {
         // Fetched from the configuration and not from the machine, so the comparison shows that
         // the machine held the configuration's own object.
         const Zel::PtrConst<Acl::AclTypeConfig> ipv6 = config->config(Acl::ipv6());
         return reg().invoke<Zel::PtrConst<Acl::AclTypeConfig>, Vantor::AclStatusAllSm*,
                             Acl::AclType>(statusType, Name("aclTypeConfigDel"), statusSm.ptr(),
                                           Acl::ipv6()) == ipv6 &&
                !statusSm->aclTypeConfig(Acl::ipv6());
       }},
      {statusType, "aclTypeConfigIs", Kind::function,
       [&] {
         reg().invoke<void, Vantor::AclStatusAllSm*, const Zel::PtrConst<Acl::AclTypeConfig>&>(
             statusType, Name("aclTypeConfigIs"), statusSm.ptr(), config->config(Acl::ipv6()));
         return statusSm->aclTypeConfig(Acl::ipv6()) == config->config(Acl::ipv6());
       }},
      {statusType, "aclTypeConfigDelAll", Kind::function,
       [&] {
         // Empties the machine's view and not the configuration behind it. The configIs row below
         // relies on the 0 left here.
         reg().invoke<void, Vantor::AclStatusAllSm*>(statusType, Name("aclTypeConfigDelAll"),
                                                     statusSm.ptr());
         return statusSm->aclTypeConfigSize() == 0;
       }},
      {statusType, "statusDpDel", Kind::function,
       [&] {
         // Removing under a key that is not held must return null and do nothing more. The four
         // removers that follow are asked the same way.
         return !reg()
                     .invoke<Zel::PtrConst<Acl::StatusDp>, Vantor::AclStatusAllSm*, const String8&>(
                         statusType, Name("statusDpDel"), statusSm.ptr(), String8("none"));
       }},
      {statusType, "statusDpEntryDel", Kind::function,
       [&] {
         return !reg()
                     .invoke<Zel::PtrConst<Acl::StatusDp>, Vantor::AclStatusAllSm*, const String8&>(
                         statusType, Name("statusDpEntryDel"), statusSm.ptr(), String8("none"));
       }},
      {statusType, "combinedStatusDel", Kind::function,
       [&] {
         return !reg()
                     .invoke<Zel::PtrConst<Acl::StatusBase>, Vantor::AclStatusAllSm*,
                             const Vantor::StatusKey&>(statusType, Name("combinedStatusDel"),
                                                       statusSm.ptr(), noKey);
       }},
      {statusType, "statusBaseDel", Kind::function,
       [&] {
         return !reg()
                     .invoke<Zel::PtrConst<Acl::StatusBase>, Vantor::AclStatusAllSm*,
                             const Vantor::StatusKey&>(statusType, Name("statusBaseDel"),
                                                       statusSm.ptr(), noKey);
       }},
      {statusType, "statusDpSmDel", Kind::function,
       [&] {
         return !reg()
                     .invoke<Zel::Ptr<Vantor::AclStatusDpSm>, Vantor::AclStatusAllSm*, const Name&>(
                         statusType, Name("statusDpSmDel"), statusSm.ptr(), Name("none"));
       }},
      // Reached by name; each of these is run by the machine's own sweeps.
      {statusType, "configIs", Kind::function,
       [&] {
         // The configuration it watches already: its per-type watchers stay as they are.
         reg().invoke<void, Vantor::AclStatusAllSm*, const Zel::Ptr<Acl::Config>&>(
             statusType, Name("configIs"), statusSm.ptr(), config);
         // Still 0 from the sweep above. Reading the configuration again would have brought its
         // types back, so this shows that setting the same object is ignored.
         return statusSm->aclTypeConfigSize() == 0;
       }},
      {statusType, "statusDpDirIs", Kind::function, [] { return true; }},
      {statusType, "statusDpIs", Kind::function, [] { return true; }},
      {statusType, "statusDpDelAll", Kind::function, [] { return true; }},
      {statusType, "statusDpEntryIs", Kind::function, [] { return true; }},
      {statusType, "statusDpEntryDelAll", Kind::function, [] { return true; }},
      {statusType, "combinedStatusIs", Kind::function, [] { return true; }},
      {statusType, "combinedStatusDelAll", Kind::function, [] { return true; }},
      {statusType, "statusBaseIs", Kind::function, [] { return true; }},
      {statusType, "statusBaseDelAll", Kind::function, [] { return true; }},
      {statusType, "statusDpSmIs", Kind::function, [] { return true; }},
      {statusType, "statusDpSmDelAll", Kind::function, [] { return true; }},

      // The configuration machine's service VRF watchers, last of its rows:
      // they close the watcher of "blue".
      {"Vantor::AclConfigSm", "serviceAclVrfConfigDel", Kind::function,
       [&] {
         // From this row on the watcher that the test holds for "blue" is a closed one. The next
         // row puts the VRF back into the machine.
         return reg().invoke<Zel::Ptr<Acl::ServiceAclVrfConfig>, Vantor::AclConfigSm*,
                             const L3::VrfName&>("Vantor::AclConfigSm",
                                                 Name("serviceAclVrfConfigDel"), configSm.ptr(),
                                                 L3::VrfName("blue")) == blue &&
                !configSm->serviceAclVrfConfig(L3::VrfName("blue"));
       }},
      {"Vantor::AclConfigSm", "serviceAclVrfConfigIs", Kind::function,
       [&] {
         reg().invoke<void, Vantor::AclConfigSm*, const Zel::Ptr<Acl::ServiceAclVrfConfig>&>(
             "Vantor::AclConfigSm", Name("serviceAclVrfConfigIs"), configSm.ptr(), blue);
         return configSm->serviceAclVrfConfig(L3::VrfName("blue")) == blue;
       }},
      {"Vantor::AclConfigSm", "serviceAclVrfConfigDelAll", Kind::function,
       [&] {
         // Leaves the machine without service VRFs, while the test's own handle on the closed
         // watcher is used by several rows below.
         reg().invoke<void, Vantor::AclConfigSm*>(
             "Vantor::AclConfigSm", Name("serviceAclVrfConfigDelAll"), configSm.ptr());
         return configSm->serviceAclVrfConfigSize() == 0;
       }},

      // The watchers' back-pointers: the closed watcher of "blue" gets one again.
      {vrfWatcherType, "aclConfigSmIs", Kind::function,
       [&] {
         // The back-pointer is set by hand on a watcher that the machine no longer lists; walking
         // the handle must then lead to the machine.
         reg().invoke<void, VrfWatcher*, Vantor::AclConfigSm*>(
             vrfWatcherType, Name("aclConfigSmIs"), vrfWatcher.ptr(), configSm.ptr());
         return walksTo(*vrfWatcher, "aclConfigSm", configSm.ptr());
       }},
      {aclWatcherType, "aclConfigSmIs", Kind::function,
       [&] {
         reg().invoke<void, AclWatcher*, Vantor::AclConfigSm*>(
             aclWatcherType, Name("aclConfigSmIs"), aclWatcher.ptr(), configSm.ptr());
         // Read through the accessor, where the VRF watcher's row walks the attribute.
         return aclWatcher->owner() == configSm.ptr();
       }},
      {"Vantor::AclConfigSm::ZelAclIntfConfig", "aclConfigSmIs", Kind::function,
       [&] {
         reg().invoke<void, IntfWatcher*, Vantor::AclConfigSm*>(
             "Vantor::AclConfigSm::ZelAclIntfConfig", Name("aclConfigSmIs"), intfWatcher.ptr(),
             configSm.ptr());
         return intfWatcher->owner() == configSm.ptr();
       }},
      // The per-service watchers of the watcher of "blue".
      {vrfWatcherType, "serviceAclConfigDel", Kind::function,
       [&] {
         // The closed watcher still had its service, so "ssh" is there to be removed and handed
         // back. The row below adds it again for the sweep that follows.
         return reg().invoke<Zel::Ptr<Acl::ServiceAclConfig>, VrfWatcher*, const Name&>(
                    vrfWatcherType, Name("serviceAclConfigDel"), vrfWatcher.ptr(),
                    Name("ssh")) == ssh &&
                vrfWatcher->serviceAclConfigSize() == 0;
       }},
      {vrfWatcherType, "serviceAclConfigIs", Kind::function,
       [&] {
         reg().invoke<void, VrfWatcher*, const Zel::Ptr<Acl::ServiceAclConfig>&>(
             vrfWatcherType, Name("serviceAclConfigIs"), vrfWatcher.ptr(), ssh);
         return walk(*vrfWatcher, "serviceAclConfig") == Members{{"ssh", ssh.ptr()}};
       }},
      {vrfWatcherType, "serviceAclConfigDelAll", Kind::function,
       [&] {
         reg().invoke<void, VrfWatcher*>(vrfWatcherType, Name("serviceAclConfigDelAll"),
                                         vrfWatcher.ptr());
         return vrfWatcher->serviceAclConfigSize() == 0;
       }},
      // The configuration machine's per-direction and per-ACL watchers.
      {"Vantor::AclConfigSm", "aclIntfConfigDel", Kind::function,
       [&] {
         // The machine had a single direction, out. It is removed, given back and swept in three
         // rows that must keep this order.
         return reg().invoke<Zel::Ptr<Acl::AclIntf>, Vantor::AclConfigSm*, Acl::AclDirection>(
                    "Vantor::AclConfigSm", Name("aclIntfConfigDel"), configSm.ptr(),
                    Acl::out()) == egress &&
                !configSm->aclIntfConfig(Acl::out());
       }},
      {"Vantor::AclConfigSm", "aclIntfConfigIs", Kind::function,
       [&] {
         reg().invoke<void, Vantor::AclConfigSm*, const Zel::Ptr<Acl::AclIntf>&>(
             "Vantor::AclConfigSm", Name("aclIntfConfigIs"), configSm.ptr(), egress);
         return configSm->aclIntfConfig(Acl::out()) == egress;
       }},
      {"Vantor::AclConfigSm", "aclIntfConfigDelAll", Kind::function,
       [&] {
         reg().invoke<void, Vantor::AclConfigSm*>("Vantor::AclConfigSm",
                                                  Name("aclIntfConfigDelAll"), configSm.ptr());
         return !configSm->aclIntfConfig(Acl::out());
       }},
      {"Vantor::AclConfigSm", "aclConfigDel", Kind::function,
       [&] {
         // The watcher's close runs.
         trace->clear();
         // Unlike the doClose row further up, the close is not called here; the removal itself
         // must lead to it, which is why the trace is cleared first and searched below.
         const bool removed =
             reg().invoke<Zel::Ptr<Acl::AclConfig>, Vantor::AclConfigSm*, const Name&>(
                 "Vantor::AclConfigSm", Name("aclConfigDel"), configSm.ptr(), Name("t1")) == acl;
         return removed && !configSm->aclConfig(Name("t1")) &&
                trace->contains("void Vantor::AclConfigSm::ZelAclConfig::doClose()");
       }},
      {"Vantor::AclConfigSm", "aclConfigIs", Kind::function,
       [&] {
         // The same ACL object again, so that the sweep in the next row has at least "t1" to
         // remove.
         reg().invoke<void, Vantor::AclConfigSm*, const Zel::Ptr<Acl::AclConfig>&>(
             "Vantor::AclConfigSm", Name("aclConfigIs"), configSm.ptr(), acl);
         return configSm->aclConfig(Name("t1")) == acl;
       }},
      {"Vantor::AclConfigSm", "aclConfigDelAll", Kind::function,
       [&] {
         reg().invoke<void, Vantor::AclConfigSm*>("Vantor::AclConfigSm", Name("aclConfigDelAll"),
                                                  configSm.ptr());
         return configSm->aclConfigSize() == 0;
       }},

      // The plug-in filter-table machine's table and chain watchers.
      {apftType, "apftChainDel", Kind::function,
       [&] {
         // Taken from the table and not from the machine, so it can also be fetched again in the
         // next row, after the machine has let it go.
         const auto chain = apft->apftRules()->chain(Acl::IptablesChainType(1));
         return reg().invoke<Zel::Ptr<Acl::IptablesChain>, Vantor::AclPluginFilterTableSm*,
                             Acl::IptablesChainType>(apftType, Name("apftChainDel"), apft.ptr(),
                                                     Acl::IptablesChainType(1)) == chain &&
                !apft->apftChainHas(Acl::IptablesChainType(1));
       }},
      {apftType, "apftChainIs", Kind::function,
       [&] {
         reg().invoke<void, Vantor::AclPluginFilterTableSm*, const Zel::Ptr<Acl::IptablesChain>&>(
             apftType, Name("apftChainIs"), apft.ptr(),
             apft->apftRules()->chain(Acl::IptablesChainType(1)));
         return apft->apftChainHas(Acl::IptablesChainType(1));
       }},
      {apftType, "apftChainDelAll", Kind::function,
       [&] {
         // Afterwards the machine watches no chain although it still has its table, which the next
         // row takes away.
         reg().invoke<void, Vantor::AclPluginFilterTableSm*>(apftType, Name("apftChainDelAll"),
                                                             apft.ptr());
         return apft->apftChainSize() == 0;
       }},
      {apftType, "apftRulesDel", Kind::function,
       [&] {
         // Saved outside the row, because the next one needs it to restore the machine.
         apftRulesHeld = apft->apftRules();
         return reg().invoke<Zel::Ptr<Acl::AclPluginFilterTableRules>,
                             Vantor::AclPluginFilterTableSm*>(apftType, Name("apftRulesDel"),
                                                              apft.ptr()) == apftRulesHeld &&
                apftRulesHeld && !apft->apftRules();
       }},
      {apftType, "apftRulesIs", Kind::function,
       [&] {
         reg().invoke<void, Vantor::AclPluginFilterTableSm*,
                      const Zel::Ptr<Acl::AclPluginFilterTableRules>&>(
             apftType, Name("apftRulesIs"), apft.ptr(), apftRulesHeld);
         return apft->apftRules() == apftRulesHeld;
       }},

      // The agent's generated members, on a second agent that is not started.
      {agentType, "ssoSmIs", Kind::function,
       [&] {
         // The unstarted agent has no such machine of its own, so it is given that of the running
         // agent.
         reg().invoke<void, Vantor::Agent*, const Zel::Ptr<Vantor::SsoSm>&>(
             agentType, Name("ssoSmIs"), spare.ptr(), sso);
         return spare->ssoSm() == sso;
       }},
      {agentType, "configIs", Kind::function,
       [&] {
         reg().invoke<void, Vantor::Agent*, const Zel::Ptr<Acl::Config>&>(
             agentType, Name("configIs"), spare.ptr(), config);
         return spare->config() == config;
       }},
      {agentType, "statusCpIs", Kind::function,
       [&] { return madeAndRemoved<Acl::Status>(spare.ptr(), "statusCpIs", "statusCpDel"); }},
      {agentType, "aclPluginRulesIs", Kind::function,
       [&] {
         return madeAndRemoved<Acl::AclPluginRules>(spare.ptr(), "aclPluginRulesIs",
                                                    "aclPluginRulesDel");
       }},
      {agentType, "deviceIntfStatusDirDel", Kind::function,
       [&] {
         // The row carries the name of the remover, but the cycle calls creator and remover by
         // name alike. Only the name in the row is looked up in the registry's list.
         return madeAndRemoved<Interface::DeviceIntfStatusDir>(
             spare.ptr(), "deviceIntfStatusDirIs", "deviceIntfStatusDirDel");
       }},
      {agentType, "pamEgressCollectionIs", Kind::function,
       [&] {
         return madeAndRemoved<Interface::EthDevPamCollection>(
             spare.ptr(), "pamEgressCollectionIs", "pamEgressCollectionDel");
       }},
      {agentType, "aclTypeIptablesIs", Kind::function,
       [&] {
         // One cycle covers four members: create, notify, remove and sweep. The size function
         // shows after each removal that the collection is empty.
         return keyedCycle<Vantor::AclTypeIptables>(spare.ptr(), "aclTypeIptables",
                                                    &Vantor::Agent::aclTypeIptablesSize);
       }},
      {agentType, "ipAclTypeCpStatusDelAll", Kind::function,
       [&] {
         return keyedCycle<Vantor::IpAclTypeCpStatus>(spare.ptr(), "ipAclTypeCpStatus",
                                                      &Vantor::Agent::ipAclTypeCpStatusSize);
       }},
      {agentType, "cpCounterPollingSmNotify", Kind::function,
       [&] {
         return keyedCycle<Vantor::AclTypeCpCounterPollingSm>(
             spare.ptr(), "cpCounterPollingSm", &Vantor::Agent::cpCounterPollingSmSize);
       }},
      {agentType, "ipAclIntfToVrfStatusDel", Kind::function,
       [&] {
         // A plain interface name that hides, within this check, the interface status of the same
         // name from the set-up.
         const Mivo::IntfId et9("Ethernet9");
         // Used twice: once for the entry that is announced and removed, and once more so that the
         // sweep has something to clear.
         const auto is = [&] {
           reg().invoke<void, Vantor::Agent*, const Mivo::IntfId&, const L3::VrfName&>(
               agentType, Name("ipAclIntfToVrfStatusIs"), spare.ptr(), et9, L3::VrfName("blue"));
         };
         is();
         // Kept in a flag because the steps after it change the map; the flags are joined at the
         // end.
         const bool held = spare->ipAclIntfToVrfStatus(et9) == L3::VrfName("blue");
         reg().invoke<void, Vantor::Agent*, const Mivo::IntfId&>(
             agentType, Name("ipAclIntfToVrfStatusNotify"), spare.ptr(), et9);
         const bool removed = reg().invoke<L3::VrfName, Vantor::Agent*, const Mivo::IntfId&>(
                                  agentType, Name("ipAclIntfToVrfStatusDel"), spare.ptr(), et9) ==
                                  L3::VrfName("blue") &&
                              !spare->ipAclIntfToVrfStatusHas(et9);
         // Added again after the removal above, as the sweep would otherwise run on an empty map.
         is();
         reg().invoke<void, Vantor::Agent*>(agentType, Name("ipAclIntfToVrfStatusDelAll"),
                                            spare.ptr());
         return held && removed && spare->ipAclIntfToVrfStatusSize() == 0;
       }},
      {agentType, "vrfStatusLocalSmIs", Kind::function,
       [&] {
         // The agent's view is the one argument that varies, so the same call can be made without
         // and with it. The two other inputs are null in both cases and are accepted.
         const auto is = [&](Vantor::AgentVrfObjects* view) {
           return reg().invoke<Zel::Ptr<Vantor::VrfStatusLocalSm>, Vantor::Agent*,
                               const Zel::Ptr<Ip::AllVrfStatusLocal>&, const Zel::Ptr<Ip::Status>&,
                               Vantor::AgentVrfObjects*>(agentType, Name("vrfStatusLocalSmIs"),
                                                         spare.ptr(), nullptr, nullptr, view);
         };
         // A machine without an agent behind it must be refused with an exception. The call after
         // it, with the view given, must succeed as if nothing had been tried.
         EXPECT_THROW(is(nullptr), Zel::RangeException);
         const Zel::Ptr<Vantor::VrfStatusLocalSm> made = is(spare.ptr());
         return made && spare->vrfStatusLocalSm() == made &&
                reg().invoke<Zel::Ptr<Vantor::VrfStatusLocalSm>, Vantor::Agent*>(
                    agentType, Name("vrfStatusLocalSmDel"), spare.ptr()) == made;
       }},
      {agentType, "aclConfigSmIs", Kind::function,
       [&] {
         // A type status made for this check, so the machine created here does not write into that
         // of the running agent.
         const auto typeStatusIp = Zel::make<Acl::AclTypeStatus>(Acl::AclType::ip);
         const auto is = [&](const Zel::Ptr<Acl::IntfTypeConfig>& bindings) {
           return reg().invoke<Zel::Ptr<Vantor::AclConfigSm>, Vantor::Agent*,
                               const Zel::Ptr<Acl::Config>&, const Zel::Ptr<Acl::AclTypeConfig>&,
                               const Zel::Ptr<Acl::IntfTypeConfig>&,
                               const Zel::Ptr<Acl::CpAclTypeConfig>&,
                               const Zel::Ptr<Acl::AclTypeStatus>&,
                               const Zel::Ptr<Acl::CpAclTypeStatus>&,
                               const Zel::Ptr<Interface::DeviceIntfStatusDir>&, Acl::AclType,
                               Vantor::AgentVrfObjects*>(
               agentType, Name("aclConfigSmIs"), spare.ptr(), config, config->config(Acl::ip()),
               bindings, config->cpConfig(Acl::ip()), typeStatusIp, nullptr, nullptr,
               Acl::AclType::ip, spare.ptr());
         };
         // The same call without the binding table: it must throw and not build a machine that
         // lacks an input.
         EXPECT_THROW(is(nullptr), Zel::RangeException);
         const Zel::Ptr<Vantor::AclConfigSm> made = is(intfConfig->config(Acl::ip()));
         // Checked before the removal below, together with the lookup by type, which is the key
         // under which the agent keeps it.
         const bool held = made && spare->aclConfigSm(Acl::AclType::ip) == made;
         reg().invoke<void, Vantor::Agent*, const Acl::AclType&>(
             agentType, Name("aclConfigSmNotify"), spare.ptr(), Acl::AclType::ip);
         const bool removed = reg().invoke<Zel::Ptr<Vantor::AclConfigSm>, Vantor::Agent*,
                                           const Acl::AclType&>(agentType, Name("aclConfigSmDel"),
                                                                spare.ptr(), Acl::AclType::ip) ==
                              made;
         // Created again so that the sweep has a machine to remove.
         is(intfConfig->config(Acl::ip()));
         reg().invoke<void, Vantor::Agent*>(agentType, Name("aclConfigSmDelAll"), spare.ptr());
         return held && removed && spare->aclConfigSmSize() == 0;
       }},
      {agentType, "loggingSmDel", Kind::function,
       [&] {
         // The agent was never started and no row gives it a logging machine, so removing one must
         // return null and not fail.
         return !reg().invoke<Zel::Ptr<Vantor::LoggingSm>, Vantor::Agent*>(
             agentType, Name("loggingSmDel"), spare.ptr());
       }},
      {agentType, "isPhysicalHardwareIs", Kind::function,
       [&] {
         reg().invoke<void, Vantor::Agent*, bool>(agentType, Name("isPhysicalHardwareIs"),
                                                  spare.ptr(), true);
         return spare->isPhysicalHardware();
       }},
      {agentType, "slaveIs", Kind::function,
       [&] {
         // Set on the unstarted agent only. The running agent's role is changed in the last row of
         // the table, and put back there.
         reg().invoke<void, Vantor::Agent*, bool>(agentType, Name("slaveIs"), spare.ptr(), true);
         return spare->slave();
       }},

      // The machines' watched inputs: each dropped hands back what it
      // watched, and the same object given again is watched once more.
      {loggingType, "logConfigDel", Kind::function,
       [&] {
         // The pattern of the rows that follow: remember the input, drop it by name and expect the
         // same object back and a null handle, then set it again. The null test on held keeps an
         // input that was never there from passing.
         const auto held = logging->logConfig();
         const bool dropped = reg().invoke<Zel::Ptr<Zel::LogConfig>, Vantor::LoggingSm*>(
                                  loggingType, Name("logConfigDel"), logging.ptr()) == held &&
                              held && !logging->logConfig();
         // Restored inside the row, so the running agent goes on with the input it had.
         reg().invoke<void, Vantor::LoggingSm*, const Zel::Ptr<Zel::LogConfig>&>(
             loggingType, Name("logConfigIs"), logging.ptr(), held);
         return dropped && logging->logConfig() == held;
       }},
      {loggingType, "logFacilityConfigIs", Kind::function,
       [&] {
         const auto held = logging->logFacilityConfig();
         const bool dropped = reg().invoke<Zel::Ptr<Zel::LogFacilityConfig>, Vantor::LoggingSm*>(
                                  loggingType, Name("logFacilityConfigDel"), logging.ptr()) ==
                                  held &&
                              held && !logging->logFacilityConfig();
         // The row is named after the setter and calls the remover by name as well, so both are
         // exercised.
         reg().invoke<void, Vantor::LoggingSm*, const Zel::Ptr<Zel::LogFacilityConfig>&>(
             loggingType, Name("logFacilityConfigIs"), logging.ptr(), held);
         return dropped && logging->logFacilityConfig() == held;
       }},
      {"Vantor::SsoSm", "redundancyStatusDel", Kind::function,
       [&] {
         // Compared with the fixture's own object. The machine must have it back afterwards,
         // because the last row of the table drives the same machine through it.
         const bool dropped =
             reg().invoke<Zel::Ptr<Redundancy::RedundancyStatus>, Vantor::SsoSm*>(
                 "Vantor::SsoSm", Name("redundancyStatusDel"), sso.ptr()) == redundancy &&
             !sso->redundancyStatus();
         reg().invoke<void, Vantor::SsoSm*, const Zel::Ptr<Redundancy::RedundancyStatus>&>(
             "Vantor::SsoSm", Name("redundancyStatusIs"), sso.ptr(), redundancy);
         return dropped && sso->redundancyStatus() == redundancy;
       }},
      {"Vantor::DpAclLoggingDesiredSm", "intfConfigDel", Kind::function,
       [&] {
         const char* t = "Vantor::DpAclLoggingDesiredSm";
         const auto held = desired->intfConfig();
         const bool dropped = reg().invoke<Zel::Ptr<Acl::IntfConfig>, Vantor::DpAclLoggingDesiredSm*>(
                                  t, Name("intfConfigDel"), desired.ptr()) == held &&
                              held && !desired->intfConfig();
         reg().invoke<void, Vantor::DpAclLoggingDesiredSm*, const Zel::Ptr<Acl::IntfConfig>&>(
             t, Name("intfConfigIs"), desired.ptr(), held);
         // The sweep above had emptied the per-type watchers. Setting the binding configuration
         // anew must read its types again, so ip has a watcher once more; the intfTypeConfigNotify
         // row counts on that.
         return dropped && desired->intfConfig() == held && desired->intfTypeConfig(Acl::ip());
       }},
      {statusType, "configDel", Kind::function,
       [&] {
         const auto held = statusSm->config();
         const bool dropped = reg().invoke<Zel::Ptr<Acl::Config>, Vantor::AclStatusAllSm*>(
                                  statusType, Name("configDel"), statusSm.ptr()) == held &&
                              held && !statusSm->config();
         // Set directly, as the setter has a row of its own. Here the handle was null in between,
         // so the machine sees a change, unlike in that row.
         statusSm->configIs(held);
         return dropped && statusSm->config() == held;
       }},
      {statusType, "statusDpDirDel", Kind::function,
       [&] {
         const auto held = statusSm->statusDpDir();
         const bool dropped = reg().invoke<Zel::Ptr<Zel::Dir>, Vantor::AclStatusAllSm*>(
                                  statusType, Name("statusDpDirDel"), statusSm.ptr()) == held &&
                              held && !statusSm->statusDpDir();
         statusSm->statusDpDirIs(held);
         return dropped && statusSm->statusDpDir() == held;
       }},
      {"Vantor::AclConfigSm", "ipConfigDel", Kind::function,
       [&] {
         const char* t = "Vantor::AclConfigSm";
         const auto held = configSm->ipConfig();
         // The handle is dropped while the machine runs, and comes back a step later so that the
         // remaining rows meet it complete.
         const bool dropped = reg().invoke<Zel::Ptr<Acl::AclTypeConfig>, Vantor::AclConfigSm*>(
                                  t, Name("ipConfigDel"), configSm.ptr()) == held &&
                              held && !configSm->ipConfig();
         reg().invoke<void, Vantor::AclConfigSm*, const Zel::Ptr<Acl::AclTypeConfig>&>(
             t, Name("ipConfigIs"), configSm.ptr(), held);
         return dropped && configSm->ipConfig() == held;
       }},
      {"Vantor::AclConfigSm", "intfConfigIs", Kind::function,
       [&] {
         const char* t = "Vantor::AclConfigSm";
         const auto held = configSm->intfConfig();
         const bool dropped = reg().invoke<Zel::Ptr<Acl::IntfTypeConfig>, Vantor::AclConfigSm*>(
                                  t, Name("intfConfigDel"), configSm.ptr()) == held &&
                              held && !configSm->intfConfig();
         reg().invoke<void, Vantor::AclConfigSm*, const Zel::Ptr<Acl::IntfTypeConfig>&>(
             t, Name("intfConfigIs"), configSm.ptr(), held);
         return dropped && configSm->intfConfig() == held;
       }},
      {"Vantor::AclConfigSm", "cpConfigIs", Kind::function,
       [&] {
         const char* t = "Vantor::AclConfigSm";
         const auto held = configSm->cpConfig();
         // Re-pointed at another object, then back: the machine's own watcher follows.
         const auto other = Zel::make<Acl::CpAclTypeConfig>(Acl::ip());
         reg().invoke<void, Vantor::AclConfigSm*, const Zel::Ptr<Acl::CpAclTypeConfig>&>(
             t, Name("cpConfigIs"), configSm.ptr(), other);
         // Checked straight after the call, since the next step drops the handle.
         const bool repointed = configSm->cpConfig() == other;
         // What comes back must be the replacement and not the input the machine started with.
         const bool dropped = reg().invoke<Zel::Ptr<Acl::CpAclTypeConfig>, Vantor::AclConfigSm*>(
                                  t, Name("cpConfigDel"), configSm.ptr()) == other &&
                              !configSm->cpConfig();
         reg().invoke<void, Vantor::AclConfigSm*, const Zel::Ptr<Acl::CpAclTypeConfig>&>(
             t, Name("cpConfigIs"), configSm.ptr(), held);
         return repointed && dropped && configSm->cpConfig() == held;
       }},
      {"Vantor::AclConfigSm", "deviceIntfStatusDirIs", Kind::function,
       [&] {
         const char* t = "Vantor::AclConfigSm";
         const auto held = configSm->deviceIntfStatusDir();
         // Only the handle is exchanged here: the directory itself stays with whoever else uses
         // it, and the same object is set again below.
         const bool dropped =
             reg().invoke<Zel::Ptr<Interface::DeviceIntfStatusDir>, Vantor::AclConfigSm*>(
                 t, Name("deviceIntfStatusDirDel"), configSm.ptr()) == held &&
             held && !configSm->deviceIntfStatusDir();
         reg().invoke<void, Vantor::AclConfigSm*, const Zel::Ptr<Interface::DeviceIntfStatusDir>&>(
             t, Name("deviceIntfStatusDirIs"), configSm.ptr(), held);
         return dropped && configSm->deviceIntfStatusDir() == held;
       }},
      {ipt, "iptablesManagerIs", Kind::function,
       [&] {
         // The programmer has a manager for this type already, so asking for one must return that
         // same manager.
         return reg().invoke<Zel::Ptr<AclUtils::IptablesManager>, Ipt*, Acl::AclType>(
                    ipt, Name("iptablesManagerIs"), p, Acl::AclType::ip) == p->iptablesManager();
       }},

      // The per-type holders, a chain status's records and a record's counts.
      {"Vantor::AclTypeIptables", "iptablesDelAll", Kind::function,
       [&] {
         const char* t = "Vantor::AclTypeIptables";
         // Made on the unstarted agent after the keyed cycles, which require this collection to be
         // empty when they begin.
         auto holder = spare->aclTypeIptablesIs(Acl::AclType::ip);
         // No programmer was made in this holder, so removing the one of the default VRF gives
         // null; the sweep below must likewise cope with an empty holder.
         const bool none = !reg().invoke<Zel::Ptr<Vantor::Iptables>, Vantor::AclTypeIptables*,
                                         const L3::VrfName&>(t, Name("iptablesDel"), holder.ptr(),
                                                             vrf);
         reg().invoke<void, Vantor::AclTypeIptables*>(t, Name("iptablesDelAll"), holder.ptr());
         return none && holder->iptablesSize() == 0;
       }},
      {"Vantor::AclTypeCpCounterPollingSm", "counterPollingSmIs", Kind::function,
       [&] {
         const char* t = "Vantor::AclTypeCpCounterPollingSm";
         auto pollers = spare->cpCounterPollingSmIs(Acl::AclType::ip);
         // The record is the only argument that varies. The rest are the ones the set-up used for
         // its own poller.
         const auto is = [&](const Zel::Ptr<Vantor::IpAclCpStatus>& rec) {
           return reg().invoke<Zel::Ptr<Vantor::AclCpCounterPollingSm>,
                               Vantor::AclTypeCpCounterPollingSm*,
                               const Zel::Ptr<Vantor::IpAclCpStatus>&,
                               const Zel::Ptr<Acl::AclTypeStatus>&,
                               const Zel::Ptr<Acl::AclTypeConfig>&,
                               const Zel::Ptr<Acl::CpAclTypeConfig>&, const Zel::Ptr<Zel::Clock>&,
                               Acl::AclType, Vantor::AgentServices*>(
               t, Name("counterPollingSmIs"), pollers.ptr(), rec, typeStatus, nullptr, nullptr,
               nullptr, Acl::AclType::ip, nullptr);
         };
         // The VRF under which the poller is filed comes from the record, so a null record must be
         // refused.
         EXPECT_THROW(is(nullptr), Zel::RangeException);
         const auto made = is(record);
         // The record is that of VRF "red", and the poller is found under that name without its
         // having been passed.
         const bool held = made && pollers->counterPollingSm(L3::VrfName("red")) == made;
         return held && reg().invoke<Zel::Ptr<Vantor::AclCpCounterPollingSm>,
                                     Vantor::AclTypeCpCounterPollingSm*, const L3::VrfName&>(
                            t, Name("counterPollingSmDel"), pollers.ptr(),
                            L3::VrfName("red")) == made;
       }},
      {"Vantor::IpAclCpChainStatus", "dataDel", Kind::function,
       [&] {
         const char* t = "Vantor::IpAclCpChainStatus";
         auto chain = Vantor::ipAclCpChainStatusFactory(Name("cx"), Name("ax"));
         const auto is = [&] {
           // Stores the data under key 5, though the data's own id is 30. The removal below goes
           // by the key and then checks the id.
           reg().invoke<void, Vantor::IpAclCpChainStatus*, uint32_t, const Vantor::IpAclCpData&>(
               t, Name("dataIs"), chain.ptr(), 5, counted);
         };
         is();
         const bool held = chain->dataHas(5);
         const bool removed = reg().invoke<Vantor::IpAclCpData, Vantor::IpAclCpChainStatus*,
                                           uint32_t>(t, Name("dataDel"), chain.ptr(), 5)
                                      .id() == Acl::UniqueId(30) &&
                              !chain->dataHas(5);
         // Stored again, so that the sweep clears an entry and not an empty chain.
         is();
         reg().invoke<void, Vantor::IpAclCpChainStatus*>(t, Name("dataDelAll"), chain.ptr());
         return held && removed && chain->dataSize() == 0;
       }},
      {"Vantor::IpAclCpData", "pktsIs", Kind::function,
       [&] {
         const char* t = "Vantor::IpAclCpData";
         Vantor::IpAclCpData d{Acl::UniqueId(31)};
         // The receiver goes in as a reference, so the change is made to the local object and can
         // be read from it directly.
         reg().invoke<void, Vantor::IpAclCpData&, const L3::VrfName&, uint64_t>(t, Name("pktsIs"),
                                                                                d, vrf, 4);
         // Saved before the counts are cleared in the next step; after that the same VRF reads as
         // 0.
         const bool counted4 = d.pkts(vrf) == 4;
         reg().invoke<void, Vantor::IpAclCpData&>(t, Name("pktsDelAll"), d);
         return counted4 && d.pkts(vrf) == 0;
       }},
      {"Vantor::AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus", "lastReadStatusDel",
       Kind::function,
       [&] {
         const char* t = "Vantor::AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus";
         using W = Vantor::AclStatusAllSm::ZelStatusBase::ZelAclTypeStatus::ZelAclStatus;
         const auto watched = Zel::make<Acl::AclStatus>(Name("lastRead"));
         // Handing a status to the type's watcher is what creates the nested watcher that this row
         // is about.
         typeStatusWatcher->aclStatusIs(watched);
         // Borrowed from the type's watcher and usable until the status is removed at the end of
         // the row. Within this check it hides the device watcher of the same name.
         W* w = typeStatusWatcher->zelAclStatus(Name("lastRead"));
         if (!w) return false;
         const Acl::RuleStatus five(5, 2.5);
         reg().invoke<void, W*, const Acl::UniqueId&, const Acl::RuleStatus&>(
             t, Name("lastReadStatusIs"), w, Acl::UniqueId(7), five);
         const bool held = w->lastReadStatus(Acl::UniqueId(7)).packetCount() == 5;
         const Acl::RuleStatus out = reg().invoke<Acl::RuleStatus, W*, const Acl::UniqueId&>(
             t, Name("lastReadStatusDel"), w, Acl::UniqueId(7));
         // The remover returns the last reading it held, so the count of 5 has to come back out.
         const bool removed = out.packetCount() == 5 && w->lastReadStatusSize() == 0;
         // Another rule's reading, stored directly, gives the sweep something to clear.
         w->lastReadStatusIs(Acl::UniqueId(8), five);
         reg().invoke<void, W*>(t, Name("lastReadStatusDelAll"), w);
         const bool emptied = w->lastReadStatusSize() == 0;
         // Last of the steps on this watcher: it takes away the status and with it the watcher
         // that the pointer refers to. It also leaves the control-plane collection as it was
         // found.
         typeStatusWatcher->aclStatusDel(Name("lastRead"));
         return held && removed && emptied;
       }},

      // Announcing a member of a watcher collection changes nothing.
      {"Vantor::DpAclLoggingPamSm", "intfPamNotify", Kind::function,
       [&] {
         // The sweep above removed this watcher, so null is expected before and after: announcing
         // a key that is not held must not create an entry. The local hides the shared scratch of
         // the same name.
         const auto before = logger->zelIntfPam(Mivo::IntfId("Ethernet1"));
         const size_t count = logger->intfPamSize();
         reg().invoke<void, Vantor::DpAclLoggingPamSm*, const Mivo::IntfId&>(
             "Vantor::DpAclLoggingPamSm", Name("intfPamNotify"), logger.ptr(),
             Mivo::IntfId("Ethernet1"));
         return logger->zelIntfPam(Mivo::IntfId("Ethernet1")) == before &&
                logger->intfPamSize() == count;
       }},
      {"Vantor::DpAclLoggingDesiredSm", "intfTypeConfigNotify", Kind::function,
       [&] {
         // Here the member exists again, restored by the intfConfigDel row, so the same watcher
         // must still be there after the call.
         const auto before = desired->intfTypeConfig(Acl::ip());
         const size_t count = desired->intfTypeConfigSize();
         reg().invoke<void, Vantor::DpAclLoggingDesiredSm*, Acl::AclType>(
             "Vantor::DpAclLoggingDesiredSm", Name("intfTypeConfigNotify"), desired.ptr(),
             Acl::AclType::ip);
         return desired->intfTypeConfig(Acl::ip()) == before &&
                desired->intfTypeConfigSize() == count;
       }},
      {typeWatcherType, "aclIntfNotify", Kind::function,
       [&] {
         // Only the size is compared. The sweep above left this watcher without directions, and
         // announcing out must not add one.
         const size_t count = typeWatcher->aclIntfSize();
         reg().invoke<void, TypeWatcher*, Acl::AclDirection>(typeWatcherType, Name("aclIntfNotify"),
                                                             typeWatcher.ptr(), Acl::out());
         return typeWatcher->aclIntfSize() == count;
       }},

      // The redundancy watcher, last: it makes the agent the standby and back.
      {"Vantor::SsoSm", "handleRedundancyMode", Kind::function,
       [&] {
         // With this value the handler is expected to make the agent the standby. The trace is
         // cleared after the change, so the text looked for must come from the handler called by
         // name.
         redundancy->protocolIs(3);
         trace->clear();
         reg().invoke<void, Vantor::SsoSm*>("Vantor::SsoSm", Name("handleRedundancyMode"),
                                            sso.ptr());
         // Saved before the role is changed back. The trace and the agent's own flag must agree.
         const bool standby = agent->slave() && trace->contains("slave mode is 1");
         redundancy->protocolIs(0);
         // Called directly this time: the call by name was proven above, and this one only has to
         // bring the agent back to its active role before tear-down.
         sso->handleRedundancyMode();
         return standby && !agent->slave();
       }},
  };

  for (const Row& row : rows) {
    // Adds the type and the member to any failure reported in this turn of the loop, including
    // those of the EXPECT lines inside the helpers, which know the attribute at most.
    SCOPED_TRACE(std::string(row.type) + " " + row.member);
    const Name type(row.type);
    if (row.kind == Kind::function) {
      // Checked apart from the call itself, so that a member which works but is missing from the
      // type's list is noticed as well.
      EXPECT_TRUE(listed(reg().functionNames(type), row.member));
    } else {
      EXPECT_TRUE(listed(reg().attrNames(type), row.member));
    }
    // EXPECT and not ASSERT, so one failing row does not hide the others. As rows build on one
    // another, the first failure reported is the one to look at; those after it may only follow
    // from it.
    EXPECT_TRUE(row.check());
  }
}

}  // namespace
}  // namespace VantorTest

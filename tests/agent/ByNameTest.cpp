// The operations and attributes the library offers by name through the type
// registry, reached the way the platform reaches them: by type and name,
// each checked by what it does.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/AclConfigSm.h"
#include "config/AclConfigSmWatchers.h"
#include "controlplane/VrfStatusLocalSm.h"
#include "iptables/AclPluginFilterTableSm.h"
#include "iptables/CpAclPluginRules.h"
#include "iptables/Iptables.h"
#include "logging/DpAclLoggingDesiredSm.h"
#include "logging/DpAclLoggingPamSm.h"
#include "status/AclStatusDpSm.h"
#include "status/StatusKey.h"
#include "support/AgentFixture.h"
#include "zel/FileDescriptor.h"
#include "zel/TypeRegistry.h"

namespace VantorTest {
namespace {

using ByName = AgentFixture;
using Zel::Name;

// The registry comes back as a const reference, yet it can still change machines: the object acted
// on is passed to invoke as an ordinary argument.
const Zel::TypeRegistry& reg() { return Zel::typeRegistry(); }

const Mivo::IntfId kEth1("Ethernet1");

// One by-name call and the evidence it must leave. An empty trace skips the trace test and a null
// check skips the other, so a case needs at least one of them to prove more than that the call
// returned.
struct Case {
  const char* type;
  const char* fn;
  // Building the table runs nothing; the call happens inside runCases. The lambdas capture the
  // test's locals by reference, so those locals must outlive the run.
  std::function<void()> call;
  // What the call left behind: a trace text, or a check of its own.
  std::string trace;
  // Evaluated after call, so it can read a result that call stored in a captured local.
  std::function<bool()> check = nullptr;
};

// Runs the cases in table order against the same objects, so a case sees the state that earlier
// ones left. The expectations are non-fatal: after a failure the remaining cases still run, and
// the scoped trace names the type and function that failed.
void runCases(const std::vector<Case>& cases, Zel::TraceCapture& trace) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "::" + c.fn);
    // Clearing before the call, not after the checks, keeps start-up's output and the previous
    // case's output from satisfying this case's text.
    trace.clear();
    c.call();
    if (!c.trace.empty()) {
      EXPECT_TRUE(trace.contains(c.trace)) << trace.dump();
    }
    if (c.check) {
      EXPECT_TRUE(c.check());
    }
  }
}

// Drives one IPv4 configuration machine, the programmer of the default VRF and the filter-table
// machine of the same pair. Most cases are recognised by the function signature that the trace
// prints; where the outcome can be read back, a check does so too.
TEST_F(ByName, ConfigurationMachineAndProgrammerOperationsRunWhenInvokedByName) {
  auto agent = newAgent();
  start(agent);
  Zel::Ptr<Vantor::AclConfigSm> sm = agent->aclConfigSm(Acl::AclType::ip);
  Zel::Ptr<Vantor::Iptables> p =
      agent->aclTypeIptables(Acl::AclType::ip)->iptables(L3::VrfName("default"));
  Zel::Ptr<Vantor::AclPluginFilterTableSm> apft = agent->aclPluginFilterTableSm(
      Acl::FilterTableAclKey(Acl::AclType::ip, L3::VrfName("default")));
  // A fatal check, because the raw pointers taken next are handed to the invoked functions. The
  // smart pointers stay in scope to the end of the test and hold the objects while the cases run.
  ASSERT_TRUE(sm && p && apft);
  Vantor::AclConfigSm* s = sm.ptr();
  Vantor::Iptables* ip = p.ptr();
  const char* cfg = "Vantor::AclConfigSm";
  const char* ipt = "Vantor::Iptables";
  // Starts as the opposite of what updateCpAcl must return, so a call that stored nothing could
  // not pass its check.
  bool result = true;
  // Starts non-empty for the same reason: the case for doCompileGlobalCpAcl expects an empty text,
  // which this initial value would fail.
  Zel::String8 text("unset");
  Zel::Ptr<Acl::AclConfig> acl = Zel::Ptr<Acl::AclConfig>();
  const std::vector<Case> cases = {
      {cfg, "updateIntfMark",
       [&] {
         // The signature is spelled out instead of deduced. From the bare literal 300 the compiler
         // would deduce int, while the argument is named here as uint32_t; likewise kEth1 is
         // passed as a const reference.
         reg().invoke<void, Vantor::AclConfigSm*, const Mivo::IntfId&, uint32_t>(
             cfg, Name("updateIntfMark"), s, kEth1, 300);
       },
       "void Vantor::AclConfigSm::updateIntfMark(Mivo::IntfId, U32): interface Ethernet1 mark: "
       "300"},
      {cfg, "updateCpAcl",
       [&] {
         // Offers an ACL name that this test configures nowhere, with a default-built mark, and
         // expects the answer false. The trace text shows that the function itself ran to give it.
         result = reg()
                      .invoke<bool, Vantor::AclConfigSm*, const Mivo::IntfId&, const Zel::Name&,
                              const Acl::IntfMark&>(cfg, Name("updateCpAcl"), s, kEth1,
                                                    Name("nothing"), Acl::IntfMark());
       },
       "bool Vantor::AclConfigSm::updateCpAcl(Mivo::IntfId, Zel::Name, const Acl::IntfMark&)",
       [&] { return !result; }},
      {cfg, "removeCpAcl",
       [&] {
         // The same unknown name is taken away again: nothing was bound under it, so the removal
         // also reports false.
         result = reg().invoke<bool, Vantor::AclConfigSm*, const Mivo::IntfId&, const Zel::Name&>(
             cfg, Name("removeCpAcl"), s, kEth1, Name("nothing"));
       },
       "bool Vantor::AclConfigSm::removeCpAcl(Mivo::IntfId, Zel::Name)", [&] { return !result; }},
      {cfg, "handleCpAcl",
       [&] {
         reg().invoke<void, Vantor::AclConfigSm*, const Mivo::IntfId&>(cfg, Name("handleCpAcl"), s,
                                                                       kEth1);
       },
       "void Vantor::AclConfigSm::handleCpAcl(Mivo::IntfId)"},
      {cfg, "handleIntfStatusAndDeviceName",
       [&] {
         reg().invoke<void, Vantor::AclConfigSm*, const Mivo::IntfId&>(
             cfg, Name("handleIntfStatusAndDeviceName"), s, kEth1);
       },
       "void Vantor::AclConfigSm::handleIntfStatusAndDeviceName(Mivo::IntfId)"},
      {cfg, "handleGlobalCpAcl",
       [&] {
         reg().invoke<void, Vantor::AclConfigSm*, const L3::VrfName&>(
             cfg, Name("handleGlobalCpAcl"), s, L3::VrfName("default"));
       },
       "void Vantor::AclConfigSm::handleGlobalCpAcl(L3::VrfName) vrf default"},
      {cfg, "syncCpAclMarks",
       [&] {
         // Emptied first so that the size checked afterwards, 12289, is what this one call put
         // into the queue and includes no marks from start-up.
         s->markPool().freeCpAclMarkDelAll();
         reg().invoke<void, Vantor::AclConfigSm*>(cfg, Name("syncCpAclMarks"), s);
       },
       "void Vantor::AclConfigSm::syncCpAclMarks()",
       [&] { return s->markPool().freeCpAclMarkQueue().size() == 12289u; }},
      {cfg, "handleInitialized",
       [&] {
         // The sweep builds the pool again, into a queue that must have room.
         s->markPool().freeCpAclMarkDelAll();
         reg().invoke<void, Vantor::AclConfigSm*>(cfg, Name("handleInitialized"), s);
       },
       "void Vantor::AclConfigSm::handleInitialized()"},
      {ipt, "cpAcl",
       [&] {
         // The result is a smart pointer, null here because no such ACL is set for this VRF. The
         // two cases after it depend on that: the compile gives an empty text and the apply traces
         // "cpAcl = None".
         acl = reg().invoke<Zel::Ptr<Acl::AclConfig>, Vantor::Iptables*>(ipt, Name("cpAcl"), ip);
       },
       "cpAcl", [&] { return !acl; }},
      {ipt, "doCompileGlobalCpAcl",
       [&] {
         text =
             reg().invoke<Zel::String8, Vantor::Iptables*>(ipt, Name("doCompileGlobalCpAcl"), ip);
       },
       "cpAcl", [&] { return text.empty(); }},
      {ipt, "doApplyGlobalCpAcl",
       [&] { reg().invoke<void, Vantor::Iptables*>(ipt, Name("doApplyGlobalCpAcl"), ip); },
       "void Vantor::Iptables::doApplyGlobalCpAcl() cpAcl = None"},
      {ipt, "globalServiceChainRules",
       [&] {
         // The returned text is stored but not compared; the traced message that no service ACL is
         // configured is the evidence for this case.
         text = reg().invoke<Zel::String8, Vantor::Iptables*>(ipt, Name("globalServiceChainRules"),
                                                              ip);
       },
       "No service acl is configured for vrf default"},
      {ipt, "doCompileGlobalServiceAcl",
       [&] {
         // The service name has no ACL behind it in this test, so this case and the next exercise
         // the path for an unconfigured service and look for the function's signature in the
         // trace.
         text = reg().invoke<Zel::String8, Vantor::Iptables*, const Zel::Name&>(
             ipt, Name("doCompileGlobalServiceAcl"), ip, Name("ssh"));
       },
       "Zel::String8 Vantor::Iptables::doCompileGlobalServiceAcl(const Zel::Name&)"},
      {ipt, "doApplyGlobalServiceAcl",
       [&] {
         reg().invoke<void, Vantor::Iptables*, const Zel::Name&>(
             ipt, Name("doApplyGlobalServiceAcl"), ip, Name("ssh"));
       },
       "void Vantor::Iptables::doApplyGlobalServiceAcl(const Zel::Name&)"},
      {ipt, "doApplyGlobalServiceAclAll",
       [&] { reg().invoke<void, Vantor::Iptables*>(ipt, Name("doApplyGlobalServiceAclAll"), ip); },
       "void Vantor::Iptables::doApplyGlobalServiceAclAll()"},
      {ipt, "doAddCpAclPluginRules",
       [&] {
         // The argument is the chain name, and it must come back at the end of the traced text as
         // "chain C".
         text = reg().invoke<Zel::String8, Vantor::Iptables*, const Zel::String8&>(
             ipt, Name("doAddCpAclPluginRules"), ip, Zel::String8("C"));
       },
       "Zel::String8 Vantor::Iptables::doAddCpAclPluginRules(const Zel::String8&) chain C"},
      {ipt, "doAddCpAclPluginChain",
       [&] {
         // Judged by its return value alone. Plugin p and chain C join to p_C, and with no rules
         // for that plugin the text is the single flush command "-F p_C" and its newline.
         text =
             reg().invoke<Zel::String8, Vantor::Iptables*, const Zel::Name&, const Zel::String8&>(
                 ipt, Name("doAddCpAclPluginChain"), ip, Name("p"), Zel::String8("C"));
       },
       "", [&] { return text == "-F p_C\n"; }},
      {ipt, "createAclPluginChain",
       [&] {
         text = reg().invoke<Zel::String8, Vantor::Iptables*, const Zel::String8&>(
             ipt, Name("createAclPluginChain"), ip, Zel::String8("p"));
       },
       "Zel::String8 Vantor::Iptables::createAclPluginChain(const Zel::String8&) plugin p"},
      {"Vantor::AclPluginFilterTableSm", "handleAclPluginRulesUpdate",
       [&] {
         // The expected text is not this function's own name. It is doUpdateBaseLoc, a function of
         // Vantor::Iptables, so the case passes when the rule update has gone on from the
         // filter-table machine to the programmer.
         reg().invoke<void, Vantor::AclPluginFilterTableSm*>(
             "Vantor::AclPluginFilterTableSm", Name("handleAclPluginRulesUpdate"), apft.ptr());
       },
       "doUpdateBaseLoc"},
  };
  runCases(cases, *trace);
}

// Covers the egress packet logger, the machine that decides where logging is wanted, and a plugin
// rule record. The record is made directly by its factory and belongs to no agent.
TEST_F(ByName, LoggerAndRecordOperationsRunWhenInvokedByName) {
  auto agent = newAgent();
  start(agent);
  Zel::Ptr<Vantor::DpAclLoggingPamSm> logger = agent->dpEgressAclLoggingPamSm();
  Zel::Ptr<Vantor::DpAclLoggingDesiredSm> desired = agent->dpAclLoggingDesiredSm();
  ASSERT_TRUE(logger && desired);
  const char* log = "Vantor::DpAclLoggingPamSm";
  Vantor::DpAclLoggingPamSm* l = logger.ptr();
  Zel::Ptr<Vantor::CpAclPluginRules> rules = Vantor::cpAclPluginRulesFactory(Name("p"));
  Zel::Ptr<Zel::FileDescriptor> fd;
  // The order matters. The socket is deleted first, so the readable handler finds none and the
  // pointer attribute reads None; the cases that create and handle a socket come after those that
  // need it absent.
  const std::vector<Case> cases = {
      {log, "deleteNetlinkSocket",
       [&] { reg().invoke<void, Vantor::DpAclLoggingPamSm*>(log, Name("deleteNetlinkSocket"), l); },
       "void Vantor::DpAclLoggingPamSm::deleteNetlinkSocket()",
       [&] { return !l->netlinkSocketPtr() && l->netlinkFd()->descriptor() == -1; }},
      {log, "handleNetlinkFdReadable",
       [&] {
         // Relies on the deletion in the case before it: with no socket, the handler must report
         // that and return instead of reading.
         reg().invoke<void, Vantor::DpAclLoggingPamSm*>(log, Name("handleNetlinkFdReadable"), l);
       },
       "mnl_socket is NULL"},
      {log, "netlinkSocketPtrIs",
       [&] {
         // The void* in the signature gives the null argument its type; deduced from nullptr it
         // would be std::nullptr_t. The attribute is then read back through the registry, where a
         // null pointer prints as None.
         reg().invoke<void, Vantor::DpAclLoggingPamSm*, void*>(log, Name("netlinkSocketPtrIs"), l,
                                                               nullptr);
       },
       "", [&] { return reg().attrStrep(*l, Name("netlinkSocketPtr")) == "None"; }},
      {log, "netlinkFdIs",
       [&] {
         // Asks for a descriptor called "other" and must get the one the logger holds, still named
         // "netlink": the name passed in neither renames it nor leads to a second one.
         fd = reg()
                  .invoke<Zel::Ptr<Zel::FileDescriptor>, Vantor::DpAclLoggingPamSm*,
                          const Zel::Name&>(log, Name("netlinkFdIs"), l, Name("other"));
       },
       "", [&] { return fd && fd == l->netlinkFd() && fd->name() == Name("netlink"); }},
      {log, "createNetlinkSocket",
       [&] { reg().invoke<void, Vantor::DpAclLoggingPamSm*>(log, Name("createNetlinkSocket"), l); },
       "void Vantor::DpAclLoggingPamSm::createNetlinkSocket()"},
      {log, "handleNetlinkSocket",
       [&] { reg().invoke<void, Vantor::DpAclLoggingPamSm*>(log, Name("handleNetlinkSocket"), l); },
       "void Vantor::DpAclLoggingPamSm::handleNetlinkSocket()"},
      {"Vantor::DpAclLoggingDesiredSm", "doCheckAclLoggingDesired",
       [&] {
         reg().invoke<void, Vantor::DpAclLoggingDesiredSm*, Acl::AclDirection, const Mivo::IntfId&>(
             "Vantor::DpAclLoggingDesiredSm", Name("doCheckAclLoggingDesired"), desired.ptr(),
             Acl::AclDirection::in, kEth1);
       },
       "void Vantor::DpAclLoggingDesiredSm::doCheckAclLoggingDesired(Acl::AclDirection, "
       "Mivo::IntfId)( Ethernet1 )"},
      {"Vantor::CpAclPluginRules", "newPluginRule",
       [&] {
         // Stores a rule under sequence 7 by name and reads it back with a direct call to
         // pluginRule(7), so both routes must reach the same record.
         reg().invoke<void, Vantor::CpAclPluginRules*, uint32_t, const Zel::String8&>(
             "Vantor::CpAclPluginRules", Name("newPluginRule"), rules.ptr(), 7,
             Zel::String8("-j ACCEPT"));
       },
       "", [&] { return rules->pluginRule(7) == "-j ACCEPT"; }},
  };
  runCases(cases, *trace);
  // The nested watcher type is checked for registration under its qualified name, without calling
  // anything on it.
  EXPECT_TRUE(reg().hasType(Name("Vantor::DpAclLoggingPamSm::ZelNetlinkFd")));
}

// Works on the two mark collections of one machine: an ordered queue of free marks, addressed by
// position, and a set of used marks, addressed by the mark itself.
TEST_F(ByName, MarkPoolIsReadAndChangedByName) {
  auto agent = newAgent();
  start(agent);
  Zel::Ptr<Vantor::AclConfigSm> sm = agent->aclConfigSm(Acl::AclType::ip);
  ASSERT_TRUE(sm);
  const char* cfg = "Vantor::AclConfigSm";
  Vantor::AclConfigSm* s = sm.ptr();
  // The members of a collection attribute, as "key=value".
  auto members = [&](const char* attr) {
    std::vector<std::string> out;
    reg().attrMembers(*s, Name(attr), [&](const Zel::AttrMember& m) {
      // A member may carry no value text, in which case the pointer is null and must not be
      // dereferenced; such a member is listed as its key followed by "=".
      out.push_back(std::string(m.key) + "=" + std::string(m.valueText ? *m.valueText : ""));
    });
    return out;
  };
  // Start-up may leave marks queued, so the queue is emptied before the test adds its own. The
  // positions expected below count from 0 on that account.
  reg().invoke<void, Vantor::AclConfigSm*>(cfg, Name("freeCpAclMarkDelAll"), s);
  EXPECT_TRUE(members("freeCpAclMark").empty());
  reg().invoke<void, Vantor::AclConfigSm*, uint32_t>(cfg, Name("freeCpAclMarkEnq"), s, 400);
  reg().invoke<void, Vantor::AclConfigSm*, uint32_t>(cfg, Name("freeCpAclMarkEnq"), s, 401);
  // Overwrites instead of inserting. The queue holds 400 at 0 and 401 at 1; setting position 1 to
  // 402 replaces 401 and leaves two members.
  reg().invoke<void, Vantor::AclConfigSm*, const Vantor::Marker&, uint32_t>(
      cfg, Name("freeCpAclMarkIs"), s, Vantor::Marker(1), 402);
  EXPECT_EQ(members("freeCpAclMark"), (std::vector<std::string>{"0=400", "1=402"}));
  // Deleting by position hands back the mark removed, 402. That leaves 400 alone in the queue,
  // which is what the dequeue after it must return.
  EXPECT_EQ((reg().invoke<uint32_t, Vantor::AclConfigSm*, const Vantor::Marker&>(
                cfg, Name("freeCpAclMarkDel"), s, Vantor::Marker(1))),
            402u);
  EXPECT_EQ((reg().invoke<uint32_t, Vantor::AclConfigSm*>(cfg, Name("freeCpAclMarkDeq"), s)), 400u);
  reg().invoke<void, Vantor::AclConfigSm*>(cfg, Name("usedCpAclMarkDelAll"), s);
  reg().invoke<void, Vantor::AclConfigSm*, uint32_t, bool>(cfg, Name("usedCpAclMarkIs"), s, 300,
                                                           true);
  EXPECT_EQ(members("usedCpAclMark"), std::vector<std::string>{"300=True"});
  // True means that the mark was present. It had just been added as 300, and the collection must
  // be empty once it is gone.
  EXPECT_TRUE(
      (reg().invoke<bool, Vantor::AclConfigSm*, uint32_t>(cfg, Name("usedCpAclMarkDel"), s, 300)));
  EXPECT_TRUE(members("usedCpAclMark").empty());
}

// The VRF and the interface status are entered before the agent is made, so the machine has to
// pick up existing objects. Walking its collections must then show one member apiece.
TEST_F(ByName, VrfWatcherCollectionsAreWalkedByName) {
  vrfs->vrfIs(L3::VrfName("red"));
  auto ip = ipStatus->ipIntfStatusIs(kEth1);
  auto agent = newAgent();
  start(agent);
  Zel::Ptr<Vantor::VrfStatusLocalSm> sm = agent->vrfStatusLocalSm();
  ASSERT_TRUE(sm);
  struct Case {
    const char* attr;
    std::string key;
    const Zel::Notifier* object;
  };
  const Case cases[] = {
      {"vrfStatusLocal", "red", vrfs->vrf(L3::VrfName("red")).ptr()},
      {"ipIntfStatus", "Ethernet1", ip.ptr()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    std::vector<std::pair<std::string, const Zel::Notifier*>> seen;
    reg().attrMembers(*sm, Name(c.attr), [&](const Zel::AttrMember& m) {
      // The object is kept as a raw pointer so that it can be compared by identity: the walk must
      // yield the very object entered above, not an equal one.
      seen.emplace_back(std::string(m.key), m.object);
    });
    // Fatal, since the comparisons that follow index the first element.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, c.key);
    EXPECT_EQ(seen[0].second, c.object);
  }
}

// The collections' watcher factories file a watcher on the object given under
// its key, and hand it back.
TEST_F(ByName, WatcherFactoriesFileTheirWatcherUnderItsKey) {
  auto agent = newAgent();
  start(agent);
  Zel::Ptr<Vantor::AclConfigSm> sm = agent->aclConfigSm(Acl::AclType::ip);
  ASSERT_TRUE(sm);
  Vantor::AclConfigSm* s = sm.ptr();
  const char* cfg = "Vantor::AclConfigSm";
  using VrfWatcher = Vantor::AclConfigSm::ZelServiceAclVrfConfig;
  // These objects are made on their own and never entered in the agent's configuration, so finding
  // them in the machine's collections can be credited to the factories.
  const auto acl = Zel::make<Acl::AclConfig>(Name("loose"), Acl::AclType::ip);
  const auto egress = Zel::make<Acl::AclIntf>(Acl::AclDirection::out);
  const auto vrf = Zel::make<Acl::ServiceAclVrfConfig>(L3::VrfName("blue"));
  const auto ssh = Zel::make<Acl::ServiceAclConfig>(Name("ssh"));
  // Kept outside the table because the last case is invoked on the watcher that the third one
  // makes. Moving the cases around would hand that one a null target.
  Zel::Ptr<VrfWatcher> vrfWatcher;
  struct Case {
    const char* fn;
    std::function<bool()> filed;  // invokes, then checks the watcher and the collection
  };
  const Case cases[] = {
      {"newAclConfig",
       [&] {
         auto w = reg()
                      .invoke<Zel::Ptr<Vantor::AclConfigSm::ZelAclConfig>, Vantor::AclConfigSm*,
                              const Zel::Ptr<Acl::AclConfig>&>(cfg, Name("newAclConfig"), s, acl);
         return w && w->notifier() == acl && s->aclConfig(Name("loose")) == acl;
       }},
      {"newAclIntfConfig",
       [&] {
         auto w =
             reg()
                 .invoke<Zel::Ptr<Vantor::AclConfigSm::ZelAclIntfConfig>, Vantor::AclConfigSm*,
                         const Zel::Ptr<Acl::AclIntf>&>(cfg, Name("newAclIntfConfig"), s, egress);
         return w && s->aclIntfConfig(Acl::AclDirection::out) == egress;
       }},
      {"newServiceAclVrfConfig",
       [&] {
         vrfWatcher = reg()
                          .invoke<Zel::Ptr<VrfWatcher>, Vantor::AclConfigSm*,
                                  const Zel::Ptr<Acl::ServiceAclVrfConfig>&>(
                              cfg, Name("newServiceAclVrfConfig"), s, vrf);
         return vrfWatcher && s->serviceAclVrfConfig(L3::VrfName("blue")) == vrf;
       }},
      {"newServiceAclConfig",
       [&] {
         // Here the type named is the nested watcher and the target is the watcher for VRF blue,
         // not the machine. Its collection held no service before, so one filing makes the size 1.
         auto w = reg()
                      .invoke<Zel::Ptr<VrfWatcher::ZelServiceAclConfig>, VrfWatcher*,
                              const Zel::Ptr<Acl::ServiceAclConfig>&>(
                          "Vantor::AclConfigSm::ZelServiceAclVrfConfig",
                          Name("newServiceAclConfig"), vrfWatcher.ptr(), ssh);
         return w && vrfWatcher->serviceAclConfigSize() == 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fn);
    EXPECT_TRUE(c.filed());
  }

  // A single watcher is handed back, not stored: while held it brings the
  // object's changes to the machine.
  const auto cp = Zel::make<Acl::CpAclTypeConfig>(Acl::AclType::ip);
  auto watcher =
      reg()
          .invoke<Zel::Ptr<Acl::CpAclTypeConfig::NotifieeConst>, Vantor::AclConfigSm*,
                  const Zel::Ptr<Acl::CpAclTypeConfig>&>(cfg, Name("newCpConfig"), s, cp);
  ASSERT_TRUE(watcher);
  EXPECT_EQ(watcher->notifier(), cp);
  // Making the watcher must not replace the machine's own input: the loose object is watched but
  // does not become cpConfig.
  EXPECT_NE(s->cpConfig(), cp);
  // Cleared after the watcher is made, so the handler's text can come only from the change that
  // follows. Ethernet9 is used nowhere else in this test.
  trace->clear();
  cp->cpAclIs(Mivo::IntfId("Ethernet9"), Name("x"));
  EXPECT_TRUE(trace->contains(
      "void Vantor::AclConfigSm::handleCpAcl(Mivo::IntfId): aclType ip interface Ethernet9"))
      << trace->dump();
  // For these three factories the test asks just that the names are listed; it does not invoke
  // them.
  for (const char* fn : {"newIpConfig", "newIntfConfig", "newDeviceIntfStatusDir"}) {
    const auto names = reg().functionNames(Name(cfg));
    EXPECT_NE(std::find(names.begin(), names.end(), Name(fn)), names.end()) << fn;
  }
}

// Needs no agent, so it runs without the fixture. The key's accessors take it as a const
// reference, where the machines' functions above take a pointer.
TEST(ByNameValues, StatusKeyAndWaitingSourceAttributesAreReadByName) {
  const Vantor::StatusKey key(Vantor::DataSourceType::dataPlane, Zel::String8("cell1"));
  const char* type = "Vantor::StatusKey";
  EXPECT_EQ(
      (reg().invoke<Vantor::DataSourceType, const Vantor::StatusKey&>(type, Name("source"), key)),
      Vantor::DataSourceType::dataPlane);
  EXPECT_EQ((reg().invoke<Zel::String8, const Vantor::StatusKey&>(type, Name("name"), key)),
            Zel::String8("cell1"));
  // Compared with a direct call instead of a fixed number, so the hash may change as long as both
  // routes agree.
  EXPECT_EQ((reg().invoke<uint32_t, const Vantor::StatusKey&>(type, Name("hash"), key)),
            key.hash());
  auto waiting = Vantor::aclStatusDpSmFactory(Zel::make<Acl::StatusDp>(Name("cell2")), nullptr);
  // The printed form of a string attribute includes its quotes, so the name cell2 reads as
  // 'cell2'.
  EXPECT_EQ(reg().attrStrep(*waiting, Name("name")), "'cell2'");
}

}  // namespace
}  // namespace VantorTest

/*
 * Runs an agent through its life: mounting its inputs, building its members, switching between
 * standby and active, reacting to changes and being torn down. Most tests prepare the mounted
 * entities or the redundancy state first, then start the agent and compare its members, the trace
 * and the recorded restore texts. The order matters, because the agent decides its role and
 * removes stale status while it starts. Tests of notifications attach a recorder after the start,
 * so that only later changes are logged.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "agentbase/Cell.h"
#include "iptables/RestoreTexts.h"
#include "support/AgentFixture.h"

namespace VantorTest {
namespace {

using AgentStartup = AgentFixture;

// Records the agent's notifications by attribute.
class AgentRecorder : public Vantor::Agent::NotifieeConst {
 public:
  void onStatusCp() override { log.push_back("statusCp"); }
  void onConfig() override { log.push_back("config"); }
  void onSlave() override { log.push_back("slave"); }
  void onAclConfigSm(const Acl::AclType&) override { log.push_back("aclConfigSm"); }
  void onAclPluginFilterTableSm(const Acl::FilterTableAclKey&) override {
    log.push_back("aclPluginFilterTableSm");
  }
  void onIpAclIntfToVrfStatus(const Mivo::IntfId&) override { log.push_back("intfToVrf"); }
  // One entry per notification, in order of arrival, so tests can check both the count and the
  // sequence.
  std::vector<std::string> log;
};

// Checks the mount list right after doInit, then runs the loop to see the handles filled in. Both
// order and modes are compared, so adding or moving a mount means changing the expected list too.
TEST_F(AgentStartup, MountsElevenPathsInOrderAndClosesOnce) {
  auto agent = newAgent();
  EXPECT_FALSE(agent->slave());
  EXPECT_FALSE(agent->isPhysicalHardware());
  EXPECT_EQ(agent->aclConfigSmSize(), 0u);
  agent->doInit();
  const auto& mounts = agent->mountGroup()->mounts();
  const std::vector<std::vector<std::string>> expected = {
      {"acl/config", "Acl::Config", "r"},
      {"acl/intf/config/all", "Acl::IntfConfig", "r"},
      {"cell/1/acl/status/dp", "Zel::Dir", "ri"},
      {"cell/1/acl/status/cp", "Acl::StatusCpLocal", "fw"},
      {"acl/status/all", "Acl::Status", "w"},
      {"logging/config", "Zel::LogConfig", "r"},
      {"interface/status/all", "Interface::AllIntfStatusDir", "r"},
      {"cell/1/interface/status/local", "Interface::AllIntfStatusLocalDir", "r"},
      {"interface/status/eth/intf", "Interface::EthIntfStatusDir", "r"},
      {"cell/1/ip/vrf/status/local", "Ip::AllVrfStatusLocal", "r"},
      {"ip/status", "Ip::Status", "r"},
  };
  // Has to stop the test on a mismatch, because the loop below indexes `expected` by the position
  // in `mounts`.
  ASSERT_EQ(mounts.size(), expected.size());
  for (size_t i = 0; i < mounts.size(); ++i) {
    EXPECT_EQ((std::vector<std::string>{mounts[i].path, mounts[i].type, mounts[i].mode}),
              expected[i])
        << i;
  }
  EXPECT_TRUE(agent->mountGroup()->closed());
  // doInit only asks: nothing is taken before the loop completes the group.
  EXPECT_FALSE(agent->config());
  EXPECT_FALSE(agent->mountsComplete());
  runLoop();
  ASSERT_TRUE(agent->mountsComplete());
  EXPECT_TRUE(trace->contains("virtual void Vantor::Agent::doInit()++", 0));
  EXPECT_TRUE(trace->contains("virtual void Vantor::Agent::doInit()--", 0));
  EXPECT_EQ(agent->config(), config);
  EXPECT_EQ(agent->status(), statusAll);
  EXPECT_EQ(agent->statusCpLocal(), statusCpLocal);
}

TEST_F(AgentStartup, BuildsThePerTypeObjectsAndTheActiveRole) {
  auto agent = newAgent();
  start(agent);
  for (Acl::AclType t : {Acl::AclType::ip, Acl::AclType::ipv6}) {
    ASSERT_TRUE(agent->aclTypeIptables(t)) << t;
    EXPECT_TRUE(agent->aclTypeIptables(t)->iptables(L3::VrfName("default")));
    EXPECT_TRUE(agent->aclConfigSm(t));
    EXPECT_TRUE(agent->ipAclTypeCpStatus(t)->ipAclCpStatus(L3::VrfName("default")));
    EXPECT_TRUE(agent->aclPluginFilterTableSm(Acl::FilterTableAclKey(t, L3::VrfName("default"))));
    // Active: the default VRF's poller holds an open raw socket of its family.
    auto poller = agent->cpCounterPollingSm(t)->counterPollingSm(L3::VrfName("default"));
    ASSERT_TRUE(poller);
    // A failed socket shows as a negative descriptor; going on would only make the getsockopt
    // calls fail too.
    ASSERT_GE(poller->sockfd(), 0);
    int type = 0;
    int domain = 0;
    socklen_t len = sizeof type;
    ASSERT_EQ(getsockopt(poller->sockfd(), SOL_SOCKET, SO_TYPE, &type, &len), 0);
    // getsockopt writes the length it used back into `len`, so it is set again before the second
    // call.
    len = sizeof domain;
    ASSERT_EQ(getsockopt(poller->sockfd(), SOL_SOCKET, SO_DOMAIN, &domain, &len), 0);
    EXPECT_EQ(type, SOCK_RAW);
    EXPECT_EQ(domain, t == Acl::AclType::ip ? AF_INET : AF_INET6);
    // No program the agent starts (a restore tool) inherits it.
    EXPECT_NE(fcntl(poller->sockfd(), F_GETFD) & FD_CLOEXEC, 0);
  }
  // One state machine per type of the loop above, ip and ipv6.
  EXPECT_EQ(agent->aclConfigSmSize(), 2u);
  EXPECT_TRUE(agent->statusCp());
  EXPECT_EQ(agent->statusCp()->parent(), agent.ptr());
  EXPECT_TRUE(agent->aclStatusAllSm());
  EXPECT_TRUE(agent->dpEgressAclLoggingPamSm()->netlinkFdEnabled());
  EXPECT_FALSE(agent->dpIngressAclLoggingPamSm()->netlinkFdEnabled());
  EXPECT_EQ(agent->pamManIngress()->kind(), 46);
  EXPECT_EQ(agent->pamManEgress()->kind(), 55);
  EXPECT_EQ(agent->pamManIngress()->sockRcvBuf(), 20000u);
  EXPECT_TRUE(agent->pluginContext());
  // Each family's first text for the default VRF is its start-up reset.
  for (auto [aclType, family] :
       {std::pair{0, Vantor::RestoreFamily::ipv4}, std::pair{1, Vantor::RestoreFamily::ipv6}}) {
    // Names the family in a failure message, since both passes run the same checks.
    SCOPED_TRACE(aclType);
    const auto all = writes();
    // Finds the earliest write for this type and VRF; writes for other types and VRFs may come
    // before it. The init-capture is there because C++17 does not let a lambda capture a
    // structured binding directly.
    auto first = std::find_if(all.begin(), all.end(), [aclType = aclType](const auto& w) {
      return w.aclType == aclType && w.vrfName == "default";
    });
    // The iterator is dereferenced next, so a family without a write must end the test here.
    ASSERT_NE(first, all.end());
    EXPECT_EQ(first->text,
              Vantor::initialClearText(family, Vantor::ControlPlaneMode::perVrf).stdString());
  }
}

TEST_F(AgentStartup, StandbyRunsNoActiveRoleUntilItBecomesActive) {
  // Protocol 3 with a mode other than 5 makes the agent a standby. It is set before the start so
  // that the agent never takes the active role first.
  redundancy->protocolIs(3);
  redundancy->modeIs(2);
  auto agent = newAgent();
  start(agent);
  EXPECT_TRUE(agent->slave());
  EXPECT_TRUE(trace->contains("slave mode is 1", 0));
  EXPECT_FALSE(agent->aclStatusAllSm());
  // The per-type parent exists on a standby too; it just holds no pollers, and so no raw sockets.
  EXPECT_EQ(agent->cpCounterPollingSm(Acl::AclType::ip)->counterPollingSmSize(), 0u);
  EXPECT_TRUE(agent->aclTypeIptables(Acl::AclType::ip));  // programs the kernel all the same

  auto recorder = Zel::make<AgentRecorder>();
  // Attached after the start, so the count below covers only the change to active.
  recorder->notifierIs(agent);
  redundancy->modeIs(5);  // becomes active within this notification
  EXPECT_FALSE(agent->slave());
  EXPECT_TRUE(agent->aclStatusAllSm());
  EXPECT_EQ(agent->cpCounterPollingSm(Acl::AclType::ip)->counterPollingSmSize(), 1u);
  EXPECT_EQ(std::count(recorder->log.begin(), recorder->log.end(), "slave"), 1);

  // Back to standby: only the flag changes.
  auto statusAllSm = agent->aclStatusAllSm();
  redundancy->modeIs(2);
  EXPECT_TRUE(agent->slave());
  EXPECT_EQ(agent->aclStatusAllSm(), statusAllSm);
}

// A redundancy state and the role expected from it.
struct RedundancyCase {
  uint32_t protocol;
  uint32_t mode;
  bool slave;
};
class RedundancyRule : public AgentFixture, public ::testing::WithParamInterface<RedundancyCase> {};

// The role follows from two numbers: standby needs protocol 3 and a mode that is not 5. Under
// protocol 1, mode 2 is active, while under protocol 3 the same mode is standby.
TEST_P(RedundancyRule, StandbyOnlyUnderProtocolThreeWithoutModeFive) {
  redundancy->protocolIs(GetParam().protocol);
  redundancy->modeIs(GetParam().mode);
  auto agent = newAgent();
  start(agent);
  EXPECT_EQ(agent->slave(), GetParam().slave);
}
// The cases cover both sides of each condition, including mode 0 under both protocol 3 and
// protocol 0.
INSTANTIATE_TEST_SUITE_P(Modes, RedundancyRule,
                         ::testing::Values(RedundancyCase{3, 5, false}, RedundancyCase{3, 2, true},
                                           RedundancyCase{3, 0, true}, RedundancyCase{1, 2, false},
                                           RedundancyCase{0, 0, false}));

// Covers two ways a mount can yield nothing: no entity at the path, and an entity of another type.
// Both leave a null handle; the mounts still count as complete, and the per-type objects are not
// created.
TEST_F(AgentStartup, MissingMountedEntityLeavesDependentsUncreated) {
  store->entityIs("acl/config", nullptr);
  store->entityIs("ip/status", Zel::make<Zel::Dir>("wrong type"));
  auto agent = newAgent();
  start(agent);
  EXPECT_TRUE(agent->mountsComplete());
  EXPECT_FALSE(agent->config());
  EXPECT_FALSE(agent->ipStatus());
  EXPECT_EQ(agent->aclConfigSmSize(), 0u);
  EXPECT_EQ(agent->aclTypeIptablesSize(), 0u);
  EXPECT_TRUE(trace->contains("mounted member config is absent", 0));
  EXPECT_TRUE(
      trace->contains("mount of ip/status (Ip::Status): the entity there is a Zel::Dir", 0));
}

TEST_F(AgentStartup, PhysicalHardwareFromTheCommandLine) {
  // The platform name after `platform=` is what turns up in the trace below; the file has to be
  // written before the agent starts and reads it.
  cmdlineIs("ro platform=crow\n");
  auto agent = newAgent();
  start(agent);
  EXPECT_TRUE(agent->isPhysicalHardware());
  EXPECT_TRUE(trace->contains("doMountsComplete: Acl agent running on physical hardware: crow", 8));
}

// Status is set up as if left by an earlier run. ACL A is configured for ipv6 only, so the ip
// status loses it and the ipv6 status keeps it. Interface bindings are judged by whether a name is
// configured at all, not by which one.
TEST_F(AgentStartup, StaleStatusIsRemovedOnlyWhereTheConfigurationLacksIt) {
  config->config(Acl::AclType::ipv6)->aclIs("A", Acl::AclType::ipv6);
  for (Acl::AclType t : {Acl::AclType::ip, Acl::AclType::ipv6}) {
    statusAll->statusIs(t)->aclIs("A");
  }
  auto configured = intfConfig->config(Acl::AclType::ip)->intfIs(Acl::AclDirection::in);
  // An empty name counts as no configuration, so the binding of Ethernet1 goes just like that of
  // Ethernet3, which has no entry.
  configured->intfIs(Mivo::IntfId("Ethernet1"), "");
  configured->intfIs(Mivo::IntfId("Ethernet2"), "B");
  auto bindings = statusAll->status(Acl::AclType::ip)->intfIs(Acl::AclDirection::in);
  bindings->intfIs(Mivo::IntfId("Ethernet1"), "A");
  bindings->intfIs(Mivo::IntfId("Ethernet2"), "A");
  bindings->intfIs(Mivo::IntfId("Ethernet3"), "A");
  auto agent = newAgent();
  start(agent);
  EXPECT_FALSE(statusAll->status(Acl::AclType::ip)->aclHas("A"));
  EXPECT_TRUE(statusAll->status(Acl::AclType::ipv6)->aclHas("A"));
  EXPECT_TRUE(trace->contains("removing state status for ACL A", 0));
  EXPECT_FALSE(bindings->intfHas(Mivo::IntfId("Ethernet1")));
  EXPECT_TRUE(bindings->intfHas(Mivo::IntfId("Ethernet2")));  // a differing name stays
  EXPECT_FALSE(bindings->intfHas(Mivo::IntfId("Ethernet3")));
}

// Setting a member to what it already holds must stay silent. The recorder's log is compared as a
// whole, so a superfluous notification of a recorded kind fails the test.
TEST_F(AgentStartup, MemberFamiliesAnnounceOnlyOnChange) {
  auto agent = newAgent();
  start(agent);
  auto recorder = Zel::make<AgentRecorder>();
  recorder->notifierIs(agent);
  agent->configIs(config);  // the handle held: nothing
  auto statusCp = agent->statusCp();
  // Asking again under the same name returns the object already held and announces nothing.
  EXPECT_EQ(agent->statusCpIs("statusCp"), statusCp);
  agent->ipAclIntfToVrfStatusIs(Mivo::IntfId("Ethernet1"), L3::VrfName("red"));
  agent->ipAclIntfToVrfStatusIs(Mivo::IntfId("Ethernet1"), L3::VrfName("red"));
  // Removing a key that is not there returns an empty name and is silent too.
  EXPECT_EQ(agent->ipAclIntfToVrfStatusDel(Mivo::IntfId("Ethernet9")), L3::VrfName());
  // Of the five calls above, only the first binding of Ethernet1 to red changed anything.
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"intfToVrf"}));
  agent->configIs(nullptr);
  EXPECT_EQ(recorder->log.back(), "config");
  agent->configIs(config);

  // A keyed state machine asked for again with another input is refused.
  const Acl::FilterTableAclKey key(Acl::AclType::ip, L3::VrfName("default"));
  auto sm = agent->aclPluginFilterTableSm(key);
  try {
    // The key belongs to ip, but the iptables object passed is the ipv6 one; the other arguments
    // match, so the exception must name _aclTypeIptables.
    agent->aclPluginFilterTableSmIs(key, sm->apftRules(),
                                    agent->aclTypeIptables(Acl::AclType::ipv6), agent.ptr());
    FAIL() << "expected name-in-use";
  } catch (const Zel::NameInUseException& e) {
    EXPECT_NE(std::string(e.what()).find("Reinstantiating the pointer interface where constructor "
                                         "parameter attribute _aclTypeIptables has a different "
                                         "value of "),
              std::string::npos)
        << e.what();
  }
  // The refused request must leave the existing state machine in place.
  EXPECT_EQ(agent->aclPluginFilterTableSm(key), sm);
  EXPECT_EQ(agent->aclPluginFilterTableSmDel(
                Acl::FilterTableAclKey(Acl::AclType::ip, L3::VrfName("nope"))),
            nullptr);
  auto removed = agent->aclPluginFilterTableSmDel(key);
  EXPECT_EQ(removed, sm);
  // The handle keeps the removed object alive, but it must have stopped reacting to notifications.
  EXPECT_FALSE(removed->hasNotificationActive());
}

TEST_F(AgentStartup, LogConfigurationChangesReachEveryProgrammer) {
  auto agent = newAgent();
  start(agent);
  ASSERT_TRUE(agent->loggingSm());
  // Drops the start-up records, so the count covers only the change made next.
  trace->clear();
  // Inverted rather than set to a fixed value, so it is a change whatever the starting state.
  logConfig->loggingOnIs(!logConfig->loggingOn());
  // One programmer per family in the default VRF.
  EXPECT_EQ(trace->count("handleLogConfigChanged", 8), 2u) << trace->dump();
  trace->clear();
  logConfig->repeatIntervalIs(logConfig->repeatInterval() + 1);  // not watched
  EXPECT_EQ(trace->count("handleLogConfigChanged", 8), 0u);
}

// Keeps handles to two members across the agent's destruction to see that they were detached and
// silenced, not merely released. The write count must not move: going away leaves the programmed
// rules alone.
TEST_F(AgentStartup, TearDownRemovesCreatedMembersAndWritesNothing) {
  auto agent = newAgent();
  start(agent);
  const size_t before = writes().size();
  auto statusCp = agent->statusCp();
  auto configSm = agent->aclConfigSm(Acl::AclType::ip);
  // Releases the test's handle, which is what brings the agent down.
  agent = nullptr;
  EXPECT_EQ(statusCp->parent(), nullptr);
  EXPECT_FALSE(configSm->hasNotificationActive());
  EXPECT_EQ(writes().size(), before);
}

// The socket behind a descriptor, or 0 when the descriptor is closed.
ino_t socketInode(int fd) {
  struct stat st {};
  // Returning 0 for a descriptor that is closed or no longer a socket lets callers compare inodes
  // without a separate error path.
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode) ? st.st_ino : 0;
}

// Every poller's raw socket, the default VRF's and another VRF's, is closed
// when the agent goes.
TEST_F(AgentStartup, TearDownClosesThePollersSockets) {
  auto agent = newAgent();
  start(agent);
  // Brings up a second VRF after the start, so the test also covers pollers created by a later
  // change.
  vrfs->vrfIs(L3::VrfName("red"))->stateIs(Ip::VrfState::up);
  std::vector<std::pair<int, ino_t>> sockets;
  for (Acl::AclType t : {Acl::AclType::ip, Acl::AclType::ipv6}) {
    for (const char* vrf : {"default", "red"}) {
      auto poller = agent->cpCounterPollingSm(t)->counterPollingSm(L3::VrfName(vrf));
      ASSERT_TRUE(poller) << t << " " << vrf;
      // A zero inode here would make the comparison after the teardown meaningless.
      ASSERT_NE(socketInode(poller->sockfd()), 0u) << t << " " << vrf;
      sockets.emplace_back(poller->sockfd(), socketInode(poller->sockfd()));
    }
  }
  agent = nullptr;
  for (const auto& [fd, inode] : sockets) {
    // The inode is compared because a closed descriptor number can be reused at once. If number 12
    // now refers to another socket, its inode differs and the check passes; only the same socket
    // still open fails it.
    EXPECT_NE(socketInode(fd), inode) << "descriptor " << fd << " still open";
  }
}

}  // namespace
}  // namespace VantorTest

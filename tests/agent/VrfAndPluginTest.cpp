#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aclutils/IptablesManagerFactory.h"
#include "iptables/Iptables.h"
#include "support/AgentFixture.h"

namespace VantorTest {
namespace {

using VrfWatcher = AgentFixture;
using PluginFilterTable = AgentFixture;

const L3::VrfName kRed("red");

// Whether records holding the texts come in this order.
bool inOrder(const Zel::TraceCapture& trace, const std::vector<std::string>& texts) {
  size_t next = 0;
  for (const auto& r : trace.records()) {
    if (next < texts.size() && r.text.find(texts[next]) != std::string::npos) ++next;
  }
  return next == texts.size();
}

TEST_F(VrfWatcher, VrfUpBuildsAndDownRemovesItsObjects) {
  auto agent = newAgent();
  start(agent);
  auto red = vrfs->vrfIs(kRed);
  red->stateIs(Ip::VrfState::up);
  for (Acl::AclType t : {Acl::AclType::ip, Acl::AclType::ipv6}) {
    EXPECT_TRUE(agent->aclTypeIptables(t)->iptables(kRed)) << t;
    EXPECT_TRUE(agent->ipAclTypeCpStatus(t)->ipAclCpStatus(kRed));
    EXPECT_TRUE(agent->aclPluginFilterTableSm(Acl::FilterTableAclKey(t, kRed)));
    auto poller = agent->cpCounterPollingSm(t)->counterPollingSm(kRed);
    ASSERT_TRUE(poller);
    EXPECT_GE(poller->sockfd(), 0);  // own namespace: "" opens here
  }
  const int fd = agent->cpCounterPollingSm(Acl::AclType::ip)->counterPollingSm(kRed)->sockfd();
  // Another VRF coming runs nothing for red: its poller keeps its socket.
  vrfs->vrfIs(L3::VrfName("blue"));
  EXPECT_EQ(agent->cpCounterPollingSm(Acl::AclType::ip)->counterPollingSm(kRed)->sockfd(), fd);

  red->stateIs(Ip::VrfState::down);
  for (Acl::AclType t : {Acl::AclType::ip, Acl::AclType::ipv6}) {
    EXPECT_FALSE(agent->aclTypeIptables(t)->iptables(kRed)) << t;
    EXPECT_FALSE(agent->ipAclTypeCpStatus(t)->ipAclCpStatus(kRed));
    EXPECT_FALSE(agent->aclPluginFilterTableSm(Acl::FilterTableAclKey(t, kRed)));
    EXPECT_FALSE(agent->cpCounterPollingSm(t)->counterPollingSm(kRed));
    EXPECT_FALSE(agent->aclPluginRules()->filterTableRules(Acl::FilterTableAclKey(t, kRed)));
  }
}

TEST_F(VrfWatcher, InterfaceToVrfMapHoldsOnlyInterfacesOutsideDefault) {
  auto inRed = ipStatus->ipIntfStatusIs(Mivo::IntfId("Ethernet1"));
  auto l3 = Zel::make<L3::Intf::Status>(Mivo::IntfId("Ethernet1"));
  l3->vrfIs(kRed);
  inRed->l3StatusIs(l3);
  ipStatus->ipIntfStatusIs(Mivo::IntfId("Ethernet2"));
  auto agent = newAgent();
  start(agent);
  EXPECT_EQ(agent->ipAclIntfToVrfStatus(Mivo::IntfId("Ethernet1")), kRed);
  EXPECT_FALSE(agent->ipAclIntfToVrfStatusHas(Mivo::IntfId("Ethernet2")));
  // An interface without IP status is in "default": it loses its entry.
  ipStatus->ipIntfStatusDel(Mivo::IntfId("Ethernet1"));
  EXPECT_FALSE(agent->ipAclIntfToVrfStatusHas(Mivo::IntfId("Ethernet1")));
  EXPECT_TRUE(agent->vrfStatusLocalSm()->intfsOfVrf(kRed).empty());
  ipStatus->ipIntfStatusIs(Mivo::IntfId("Ethernet1"))->l3StatusIs(l3);
  EXPECT_EQ(agent->ipAclIntfToVrfStatus(Mivo::IntfId("Ethernet1")), kRed);
}

// At creation every VRF gets a watcher and those up their objects, before
// any interface is looked at; a state that is neither up nor down only
// traces.
TEST_F(VrfWatcher, CreationHandlesEveryVrfBeforeAnyInterface) {
  vrfs->vrfIs(kRed)->stateIs(Ip::VrfState::up);
  vrfs->vrfIs(L3::VrfName("blue"))->stateIs(Ip::VrfState::up);
  vrfs->vrfIs(L3::VrfName("green"))->stateIs(Ip::VrfState(7));
  auto ip = ipStatus->ipIntfStatusIs(Mivo::IntfId("Ethernet1"));
  auto agent = newAgent();
  start(agent);
  ASSERT_TRUE(agent->vrfStatusLocalSm());
  EXPECT_EQ(agent->vrfStatusLocalSm()->vrfStatusLocalSize(), 3u);
  EXPECT_EQ(agent->vrfStatusLocalSm()->ipIntfStatusSize(), 1u);
  for (const char* vrf : {"red", "blue"}) {
    EXPECT_TRUE(agent->aclTypeIptables(Acl::AclType::ipv6)->iptables(L3::VrfName(vrf))) << vrf;
  }
  EXPECT_FALSE(agent->aclTypeIptables(Acl::AclType::ip)->iptables(L3::VrfName("green")));
  EXPECT_EQ(trace->count("ZelVrfStatusLocal::handleState() change to VrfState(7) for green", 8),
            1u);
  EXPECT_EQ(trace->count("handleState(Acl::AclType) aclType", 8), 6u);
  EXPECT_TRUE(inOrder(*trace, {"handleState() change to up for", "handleState() change to up for",
                               "ZelIpIntfStatus::handleVrfName()"}));
}

// The VRF's service ACL status entry goes with the VRF on the active
// supervisor, and its poller's socket is closed.
TEST_F(VrfWatcher, DownClosesThePollerSocketAndDropsTheServiceStatus) {
  auto agent = newAgent();
  start(agent);
  auto red = vrfs->vrfIs(kRed);
  red->stateIs(Ip::VrfState::up);
  auto poller = agent->cpCounterPollingSm(Acl::AclType::ip)->counterPollingSm(kRed);
  ASSERT_TRUE(poller);
  const int fd = poller->sockfd();
  ASSERT_GE(fd, 0);
  statusCpLocal->status(Acl::AclType::ip)->serviceAclIs(kRed);
  red->stateIs(Ip::VrfState::down);
  EXPECT_EQ(poller->sockfd(), -1);
  EXPECT_FALSE(statusCpLocal->status(Acl::AclType::ip)->serviceAclHas(kRed));
}

// Down and up again, on the active supervisor and on the standby, leaves the
// objects one bring-up leaves: the standby has programmers and no pollers.
TEST_F(VrfWatcher, DownAndUpAgainEndsAsOneBringUp) {
  for (bool standby : {false, true}) {
    SCOPED_TRACE(standby);
    redundancy->protocolIs(standby ? 3 : 0);
    redundancy->modeIs(standby ? 2 : 0);
    vrfs->vrfDel(kRed);
    auto agent = newAgent();
    start(agent);
    ASSERT_EQ(agent->slave(), standby);
    auto red = vrfs->vrfIs(kRed);
    for (Ip::VrfState s : {Ip::VrfState::up, Ip::VrfState::down, Ip::VrfState::up}) red->stateIs(s);
    for (Acl::AclType t : {Acl::AclType::ip, Acl::AclType::ipv6}) {
      auto programmer = agent->aclTypeIptables(t)->iptables(kRed);
      ASSERT_TRUE(programmer) << t;
      EXPECT_EQ(programmer->ipAclCpStatus(), agent->ipAclTypeCpStatus(t)->ipAclCpStatus(kRed));
      EXPECT_TRUE(agent->aclPluginFilterTableSm(Acl::FilterTableAclKey(t, kRed)));
      auto poller = agent->cpCounterPollingSm(t)->counterPollingSm(kRed);
      EXPECT_EQ(bool(poller), !standby);
      if (poller) {
        EXPECT_EQ(poller->ipAclCpStatus(), programmer->ipAclCpStatus());
      }
    }
  }
}

// A VRF that left the collection without going down loses its programmers
// at once (nothing may rebuild it while its namespace cannot be named) and,
// back under a new status object, gets a programmer, record and poller of
// the new one, with no error inside the notification.
TEST_F(VrfWatcher, VrfBackUnderANewStatusGetsItsObjectsAnew) {
  auto agent = newAgent();
  start(agent);
  vrfs->vrfIs(kRed)->stateIs(Ip::VrfState::up);
  auto oldProgrammer = agent->aclTypeIptables(Acl::AclType::ip)->iptables(kRed);
  auto oldPoller = agent->cpCounterPollingSm(Acl::AclType::ip)->counterPollingSm(kRed);
  ASSERT_TRUE(oldProgrammer && oldPoller);
  vrfs->vrfDel(kRed);
  EXPECT_TRUE(trace->contains("handleDel() for red", 8)) << trace->dump();
  for (Acl::AclType t : {Acl::AclType::ip, Acl::AclType::ipv6}) {
    EXPECT_FALSE(agent->aclTypeIptables(t)->iptables(kRed)) << t;
  }
  EXPECT_EQ(agent->cpCounterPollingSm(Acl::AclType::ip)->counterPollingSm(kRed), oldPoller);
  Zel::TraceCapture framework({"Zel"});
  auto back = vrfs->vrfIs(kRed);
  ASSERT_NE(back, oldProgrammer->vrfStatusLocal());
  back->stateIs(Ip::VrfState::up);
  EXPECT_FALSE(framework.contains("raised an exception")) << framework.dump();
  for (Acl::AclType t : {Acl::AclType::ip, Acl::AclType::ipv6}) {
    SCOPED_TRACE(t);
    auto programmer = agent->aclTypeIptables(t)->iptables(kRed);
    ASSERT_TRUE(programmer);
    EXPECT_EQ(programmer->vrfStatusLocal(), back);
    EXPECT_EQ(programmer->ipAclCpStatus(), agent->ipAclTypeCpStatus(t)->ipAclCpStatus(kRed));
    auto poller = agent->cpCounterPollingSm(t)->counterPollingSm(kRed);
    ASSERT_TRUE(poller);
    EXPECT_EQ(poller->ipAclCpStatus(), programmer->ipAclCpStatus());
    EXPECT_GE(poller->sockfd(), 0);
  }
  EXPECT_NE(agent->aclTypeIptables(Acl::AclType::ip)->iptables(kRed), oldProgrammer);
  EXPECT_EQ(oldPoller->sockfd(), -1);
}

// An interface moving between VRFs, as its layer-3 status says. Its
// managers log every write in the order they come, across VRFs.
class IntfMove : public AgentFixture {
 protected:
  class LoggingManager : public AclUtils::RecordingIptablesManager {
   public:
    LoggingManager(int aclType, std::vector<std::pair<int, std::string>>* log)
        : RecordingIptablesManager(aclType), log_(log) {}
    bool writeIptablesRules(const std::string& text, const std::string& vrfName) override {
      log_->emplace_back(aclType(), vrfName);
      return RecordingIptablesManager::writeIptablesRules(text, vrfName);
    }

   private:
    std::vector<std::pair<int, std::string>>* log_;
  };

  IntfMove() {
    AclUtils::iptablesManagerFactoryIs([this](int aclType) -> Zel::Ptr<AclUtils::IptablesManager> {
      return Zel::Ptr<AclUtils::IptablesManager>(Zel::make<LoggingManager>(aclType, &log_));
    });
  }
  void bindEgress(Acl::AclType type, const char* acl) {
    intfConfig->config(type)->intfIs(Acl::out())->intfIs(kEth, Zel::Name(acl));
  }
  // The VRFs whose rule sets of the type were written since mark(), in order.
  std::vector<std::string> rebuilt(Acl::AclType type) const {
    std::vector<std::string> vrfs;
    for (size_t i = seen_; i < log_.size(); ++i) {
      if (log_[i].first != static_cast<int>(type)) continue;
      if (vrfs.empty() || vrfs.back() != log_[i].second) vrfs.push_back(log_[i].second);
    }
    return vrfs;
  }
  void mark() { seen_ = log_.size(); }

  const Mivo::IntfId kEth{"Ethernet1"};
  std::vector<std::pair<int, std::string>> log_;
  size_t seen_ = 0;
};

TEST_F(IntfMove, BoundInterfaceRebuildsOldThenNewVrfOfEachBoundFamily) {
  auto ip = ipStatus->ipIntfStatusIs(kEth);
  auto agent = newAgent();
  start(agent);
  vrfs->vrfIs(kRed)->stateIs(Ip::VrfState::up);
  const struct {
    const char* what;
    bool v4;
    bool v6;
  } cases[] = {{"IPv4 and IPv6 egress ACLs", true, true},
               {"an IPv6 egress ACL only", false, true},
               {"no ACL", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    intfConfig->config(Acl::AclType::ip)->intfIs(Acl::out())->intfDelAll();
    intfConfig->config(Acl::AclType::ipv6)->intfIs(Acl::out())->intfDelAll();
    if (c.v4) bindEgress(Acl::AclType::ip, "e4");
    if (c.v6) bindEgress(Acl::AclType::ipv6, "e6");
    auto l3 = Zel::make<L3::Intf::Status>(kEth);
    l3->vrfIs(kRed);
    mark();
    trace->clear();
    // A layer-3 status given later moves the interface too.
    ip->l3StatusIs(l3);
    EXPECT_EQ(agent->ipAclIntfToVrfStatus(kEth), kRed);
    const std::vector<std::string> there{"default", "red"};
    const std::vector<std::string> none;
    EXPECT_EQ(rebuilt(Acl::AclType::ip), c.v4 ? there : none);
    EXPECT_EQ(rebuilt(Acl::AclType::ipv6), c.v6 ? there : none);
    if (!c.v4 && !c.v6) {
      EXPECT_TRUE(trace->contains("Only VRF config on Ethernet1", 8));
    }
    if (c.v4) {
      EXPECT_TRUE(inOrder(*trace, {"Intf( Ethernet1 ) changed from default to red",
                                   "Removing from vrf: default", "Adding to vrf: red"}))
          << trace->dump();
    }
    mark();
    l3->vrfIs(L3::VrfName("default"));
    EXPECT_FALSE(agent->ipAclIntfToVrfStatusHas(kEth));
    const std::vector<std::string> back{"red", "default"};
    EXPECT_EQ(rebuilt(Acl::AclType::ip), c.v4 ? back : none);
    EXPECT_EQ(rebuilt(Acl::AclType::ipv6), c.v6 ? back : none);
    trace->clear();
    ip->l3StatusIs(nullptr);
    EXPECT_TRUE(trace->contains("No change. Do nothing", 8));
  }
}

// An interface whose IP status goes is in "default": it moves there as a
// change of its layer-3 status would move it, in both bound families, and
// not again when the same status comes back naming "default".
TEST_F(IntfMove, RemovedIpStatusMovesTheInterfaceToDefault) {
  auto ip = ipStatus->ipIntfStatusIs(kEth);
  auto l3 = Zel::make<L3::Intf::Status>(kEth);
  l3->vrfIs(kRed);
  ip->l3StatusIs(l3);
  vrfs->vrfIs(kRed)->stateIs(Ip::VrfState::up);
  bindEgress(Acl::AclType::ip, "e4");
  bindEgress(Acl::AclType::ipv6, "e6");
  auto agent = newAgent();
  start(agent);
  ASSERT_EQ(agent->ipAclIntfToVrfStatus(kEth), kRed);
  mark();
  trace->clear();
  ipStatus->ipIntfStatusDel(kEth);
  EXPECT_FALSE(agent->ipAclIntfToVrfStatusHas(kEth));
  const std::vector<std::string> back{"red", "default"};
  EXPECT_EQ(rebuilt(Acl::AclType::ip), back);
  EXPECT_EQ(rebuilt(Acl::AclType::ipv6), back);
  EXPECT_TRUE(trace->contains("Intf( Ethernet1 ) changed from red to default", 8)) << trace->dump();
  mark();
  ipStatus->ipIntfStatusIs(kEth);
  EXPECT_EQ(rebuilt(Acl::AclType::ip), std::vector<std::string>{});
}

// A move into a VRF that is not up yet rebuilds only the old VRF.
TEST_F(IntfMove, MoveToAVrfWithoutProgrammerRebuildsTheOldOnly) {
  auto ip = ipStatus->ipIntfStatusIs(kEth);
  bindEgress(Acl::AclType::ip, "e4");
  auto agent = newAgent();
  start(agent);
  auto l3 = Zel::make<L3::Intf::Status>(kEth);
  l3->vrfIs(L3::VrfName("blue"));
  mark();
  trace->clear();
  ip->l3StatusIs(l3);
  EXPECT_EQ(rebuilt(Acl::AclType::ip), std::vector<std::string>{"default"});
  EXPECT_FALSE(trace->contains("Adding to vrf: "));
}

TEST_F(PluginFilterTable, FollowsTheChainsOfItsTable) {
  auto agent = newAgent();
  start(agent);
  const Acl::FilterTableAclKey key(Acl::AclType::ip, L3::VrfName("default"));
  auto sm = agent->aclPluginFilterTableSm(key);
  ASSERT_TRUE(sm);
  EXPECT_TRUE(sm->initialized());
  EXPECT_EQ(sm->apftChainSize(), 3u);
  auto rules = agent->aclPluginRules()->filterTableRules(key);
  rules->chainDel(Acl::IptablesChainType::FORWARD);
  EXPECT_EQ(sm->apftChainSize(), 2u);
  EXPECT_FALSE(sm->apftChainHas(Acl::IptablesChainType::FORWARD));

  // A rule in OUTPUT is not supported: traced, nothing written.
  const size_t before = writes().size();
  trace->clear();
  auto output = rules->chain(Acl::IptablesChainType::OUTPUT);
  const Acl::IptablesRuleKey rk("plug", 1);
  output->iptablesRuleIs(rk, Acl::IptablesRule(rk, "-p tcp --dport 9 -j DROP\n"));
  EXPECT_TRUE(trace->contains(
      "handleInputChainRule Acl plugin rules are supported only for INPUT chain", 2));
  EXPECT_EQ(writes().size(), before);

  // A rule in INPUT reaches the IPv4 programmer of "default".
  trace->clear();
  auto input = rules->chain(Acl::IptablesChainType::INPUT);
  input->iptablesRuleIs(rk, Acl::IptablesRule(rk, "-p tcp --dport 9 -j DROP\n"));
  EXPECT_TRUE(trace->contains("Iptables rule added")) << trace->dump();
  EXPECT_GT(writes().size(), before);
}

TEST_F(PluginFilterTable, RuleTextsThatCouldAddLinesAreRefused) {
  auto agent = newAgent();
  start(agent);
  const Acl::FilterTableAclKey key(Acl::AclType::ip, L3::VrfName("default"));
  auto rules = agent->aclPluginRules()->filterTableRules(key);
  const size_t before = writes().size();
  const Acl::IptablesRuleKey rk("plug", 1);
  rules->chain(Acl::IptablesChainType::INPUT)
      ->iptablesRuleIs(
          rk, Acl::IptablesRule(rk, "-j ACCEPT\nCOMMIT\n*nat\n-A POSTROUTING -j ACCEPT\n"));
  EXPECT_TRUE(trace->contains("refused: not one rule line", 0));
  EXPECT_EQ(writes().size(), before);

  // The same on FORWARD reaches no rebuilt text either.
  rules->chain(Acl::IptablesChainType::FORWARD)
      ->iptablesRuleIs(rk, Acl::IptablesRule(rk, "-j ACCEPT\n-I INPUT -j ACCEPT\n"));
  agent->aclTypeIptables(Acl::AclType::ip)->iptables(L3::VrfName("default"))->doApplyAcl();
  for (const auto& w : writes()) EXPECT_EQ(w.text.find("-I INPUT -j ACCEPT"), std::string::npos);
}

}  // namespace
}  // namespace VantorTest

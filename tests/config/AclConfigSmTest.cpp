// The ACL configuration state machine, driven through the agent: the tests
// change the configuration and the interface statuses and read what left
// the process (restore texts, the mark commands the agent was asked to
// send, the control-plane status and "statusCp", traces).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acl/AclSubConfig.h"
#include "interface/AllIntfStatusDir.h"
#include "iptables/Iptables.h"
#include "support/AgentFixture.h"

namespace VantorTest {
namespace {

const Mivo::IntfId kEth1("Ethernet1");
const Mivo::IntfId kEth2("Ethernet2");
const Mivo::IntfId kMgmt("Management1/1");
const Zel::Name kCp1("cp1");
const Zel::Name kCp2("cp2");

// The fixture works in two phases. A test first sets configuration and port state, then calls
// startAgent(), so the agent meets that state as stored data; whatever the test changes afterwards
// reaches it as a notification. The agent pointer is null until startAgent() runs, so aclStatus()
// may be called only after it.
class ConfigSm : public AgentFixture {
 protected:
  // The ports exist with device names before the agent does. The start-up mark commands depend on
  // that, and a test that wants an unnamed port must overwrite the name before startAgent().
  ConfigSm() {
    intfs = Zel::ptr_cast<Interface::AllIntfStatusDir>(store->getEntity("interface/status/all"));
    intfIs(kEth1, "et1");
    intfIs(kEth2, "et2");
    intfIs(kMgmt, "ma1");
  }

  void intfIs(const Mivo::IntfId& id, const std::string& device) {
    intfs->intfStatusIs(id)->deviceNameIs(Zel::String8(device));
  }
  Zel::Ptr<Acl::AclTypeConfig> acls() { return config->config(Acl::ip()); }
  Zel::Ptr<Acl::CpAclTypeConfig> cp() { return config->cpConfig(Acl::ip()); }
  Zel::Ptr<Acl::CpAclTypeStatus> cpStatus() { return statusCpLocal->status(Acl::ip()); }
  Zel::Ptr<Acl::AclStatus> aclStatus(const Zel::Name& name) {
    return agent->statusCp()->status(Acl::ip())->acl(name);
  }
  // A new version of the ACL with these rule identifiers.
  void aclIs(const Zel::Name& name, const std::vector<uint64_t>& ruleIds) {
    // The sub-configuration is filled first and made current last, so the agent is switched to a
    // complete rule list. Sequence numbers restart at 10 for each version: after {1, 2, 3} and
    // then {2, 3, 4}, rule 2 has moved from sequence 20 to 10 but keeps its identifier. The
    // version counter is shared by all ACLs of a test, so cp1 and cp2 made in turn get versions 1
    // and 2.
    auto acl = acls()->aclIs(name, Acl::ip());
    auto sub = acl->subConfigIs(Acl::UniqueId(++version));
    uint32_t seq = 10;
    for (uint64_t id : ruleIds) {
      sub->ruleBySequenceIs(seq, Acl::UniqueId(id));
      sub->ipRuleByIdIs(Acl::UniqueId(id),
                        Acl::IpRuleConfig(Acl::permit(), false, Acl::IpFilter()));
      seq += 10;
    }
    acl->currCfgIs(sub);
  }
  void startAgent() {
    agent = newAgent();
    start(agent);
  }
  // The mark commands the agent was asked to send since the last call.
  std::vector<std::string> markCommands() {
    // Commands are read out of the trace, as the text after the prefix, for example "et1 ipv4
    // 260". The whole trace is then cleared, so a check of another record from the same step has
    // to come before this call. Calling it and dropping the result marks a fresh starting point.
    std::vector<std::string> out;
    const std::string prefix = "sendIfmarkIoctl(const Zel::String8&) command ";
    for (const auto& r : trace->records()) {
      const size_t at = r.text.find(prefix);
      if (at != std::string::npos) out.push_back(r.text.substr(at + prefix.size()));
    }
    trace->clear();
    return out;
  }
  // Counts the IPv4 restore texts for one VRF that flush INPUT. The recorded writes are not
  // cleared here, so the result is a running total and tests compare it with a value taken
  // earlier.
  size_t rebuilds(const std::string& vrf = "default") {
    size_t n = 0;
    for (const auto& w : writes()) {
      if (w.aclType == int(Acl::ip()) && w.vrfName == vrf &&
          w.text.find("-F INPUT") != std::string::npos)
        ++n;
    }
    return n;
  }

  Zel::Ptr<Interface::AllIntfStatusDir> intfs;
  Zel::Ptr<Vantor::Agent> agent;
  uint64_t version = 0;
};

TEST_F(ConfigSm, StatusFollowsTheRulesAndKeepsTheCountsOfRulesThatStay) {
  aclIs(kCp1, {1, 2, 3});
  startAgent();
  auto status = aclStatus(kCp1);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->version(), Acl::UniqueId(1));
  EXPECT_EQ(status->ruleStatusSize(), 3u);
  // The count is planted by hand so that a later loss would show: a rule entry that was dropped
  // and made again under the new version would not hold 7 packets and time 5.0.
  status->ruleStatusIs(Acl::UniqueId(2), Acl::RuleStatus(7, 5.0));
  aclIs(kCp1, {2, 3, 4});
  EXPECT_EQ(status->version(), Acl::UniqueId(2));
  EXPECT_FALSE(status->ruleStatusHas(Acl::UniqueId(1)));
  EXPECT_TRUE(status->ruleStatusHas(Acl::UniqueId(4)));
  EXPECT_EQ(status->ruleStatus(Acl::UniqueId(2)), Acl::RuleStatus(7, 5.0));
  acls()->aclDel(kCp1);
  EXPECT_FALSE(aclStatus(kCp1));
  EXPECT_TRUE(trace->contains("ACL cp1 aclType ip", 0));
}

TEST_F(ConfigSm, BindingsHandOutMarksRecycleThemAndSendThem) {
  aclIs(kCp1, {1});
  aclIs(kCp2, {2});
  startAgent();
  // Unbound Ethernet ports got the default mark at start-up.
  auto cmds = markCommands();
  // Start-up sends commands for more than this port, so the list is searched rather than compared
  // whole.
  EXPECT_NE(std::find(cmds.begin(), cmds.end(), "et1 ipv4 257"), cmds.end());
  const size_t before = rebuilds();

  cp()->cpAclIs(kEth1, kCp1);
  // 260 is the lowest mark the pool hands out, and this is the first ACL bound.
  EXPECT_EQ(cpStatus()->cpAclStatus(kCp1)->mark(), 260u);
  EXPECT_EQ(cpStatus()->intfToMark(kEth1), Acl::IntfMark(260, kCp1));
  EXPECT_EQ(markCommands(), std::vector<std::string>{"et1 ipv4 260"});
  EXPECT_EQ(rebuilds(), before + 1);

  cp()->cpAclIs(kEth2, kCp1);  // a further port: the mark only
  EXPECT_EQ(markCommands(), std::vector<std::string>{"et2 ipv4 260"});
  EXPECT_EQ(rebuilds(), before + 1);

  // After this move both ACLs are in use: cp2 takes 261 while cp1 still holds 260 for Ethernet2.
  // The next move empties cp1. The two moves together add two rebuilds, hence before + 3 below.
  cp()->cpAclIs(kEth1, kCp2);
  cp()->cpAclIs(kEth2, kCp2);  // cp1 loses its last port: 260 goes back
  EXPECT_FALSE(cpStatus()->cpAclStatus(kCp1));
  EXPECT_EQ(cpStatus()->cpAclStatus(kCp2)->mark(), 261u);
  EXPECT_EQ(markCommands(), (std::vector<std::string>{"et1 ipv4 261", "et2 ipv4 261"}));
  EXPECT_EQ(rebuilds(), before + 3);

  cp()->cpAclDel(kEth1);
  cp()->cpAclDel(kEth2);
  EXPECT_FALSE(cpStatus()->cpAclStatus(kCp2));
  EXPECT_EQ(markCommands(), (std::vector<std::string>{"et1 ipv4 257", "et2 ipv4 257"}));
  // Released marks queue behind every mark that was free before them.
  auto& pool = agent->aclConfigSm(Acl::ip())->markPool();
  // 260 was released earlier and sits just ahead of 261, so a newly bound ACL would get 262 and
  // not a mark that was in use a moment ago.
  EXPECT_EQ(pool.freeCpAclMarkQueue().back(), 261u);
  EXPECT_EQ(pool.freeCpAclMarkQueue().front(), 262u);
}

TEST_F(ConfigSm, ManagementPortsRewriteTheProgramsAndGetNoMarkCommand) {
  aclIs(kCp1, {1});
  startAgent();
  markCommands();
  const size_t before = rebuilds();
  cp()->cpAclIs(kMgmt, kCp1);
  // The mark is recorded in the status as for an Ethernet port; only the command to the device is
  // left out. Binding and unbinding together account for the two rebuilds.
  EXPECT_EQ(cpStatus()->intfToMark(kMgmt), Acl::IntfMark(260, kCp1));
  EXPECT_TRUE(markCommands().empty());
  cp()->cpAclDel(kMgmt);
  EXPECT_EQ(rebuilds(), before + 2);
}

TEST_F(ConfigSm, ABindingWhenNoMarkIsLeftIsRefusedAndNoZeroIsQueued) {
  aclIs(kCp1, {1});
  startAgent();
  auto& pool = agent->aclConfigSm(Acl::ip())->markPool();
  // Zero is the pool's answer when it is empty, so this loop takes out every free mark.
  while (pool.freeCpAclMarkDeq() != 0) {
  }
  markCommands();
  cp()->cpAclIs(kEth1, kCp1);
  EXPECT_FALSE(cpStatus()->cpAclStatus(kCp1));
  EXPECT_FALSE(cpStatus()->intfToMarkHas(kEth1));
  EXPECT_TRUE(trace->contains("No free control-plane mark for ACL cp1", 0));
  EXPECT_TRUE(markCommands().empty());  // the port keeps 257
  // The refused binding never got a mark, so removing it must give none back. A 0 put in the queue
  // here could later be handed out, and would look the same as an empty pool.
  cp()->cpAclDel(kEth1);
  EXPECT_TRUE(pool.freeCpAclMarkQueue().empty());
}

TEST_F(ConfigSm, AnEmptyDeviceNameGetsNoMarkCommand) {
  aclIs(kCp1, {1});
  intfIs(kEth1, "");
  startAgent();
  cp()->cpAclIs(kEth1, kCp1);
  EXPECT_EQ(cpStatus()->intfToMark(kEth1), Acl::IntfMark(260, kCp1));
  // rfind with position 0 matches only at the start of the string, so this finds a command whose
  // device name is empty.
  for (const std::string& c : markCommands()) EXPECT_NE(c.rfind(" ipv4 ", 0), 0u) << c;
  EXPECT_FALSE(trace->contains("command  ipv4"));
}

// The binding stays as it is while the port's kernel device gets its name
// or a new one: the mark still has to reach that device, once per name.
TEST_F(ConfigSm, ABoundPortsMarkIsSentWhenItsDeviceIsNamedAndWhenRenamed) {
  aclIs(kCp1, {1});
  intfIs(kEth1, "");
  startAgent();
  cp()->cpAclIs(kEth1, kCp1);
  ASSERT_EQ(cpStatus()->intfToMark(kEth1), Acl::IntfMark(260, kCp1));
  // The IPv4 commands: the IPv6 machine gives the unbound ports 257.
  const auto ipv4Commands = [this] {
    std::vector<std::string> ipv4;
    for (const std::string& c : markCommands()) {
      if (c.find(" ipv4 ") != std::string::npos) ipv4.push_back(c);
    }
    return ipv4;
  };
  markCommands();  // start-up's
  const size_t before = rebuilds();
  struct Step {
    const char* device;
    std::vector<std::string> commands;
  };
  // Each step gives the new device name and the commands it must cause. Repeating "et1" sends
  // nothing, and so does losing the name, but "et1b" after the empty name is sent again because
  // the device was unnamed in between.
  const Step steps[] = {
      {"et1", {"et1 ipv4 260"}},   {"et1", {}}, {"et1b", {"et1b ipv4 260"}}, {"", {}},
      {"et1b", {"et1b ipv4 260"}},
  };
  for (const Step& step : steps) {
    intfIs(kEth1, step.device);
    EXPECT_EQ(ipv4Commands(), step.commands) << "device '" << step.device << "'";
  }
  EXPECT_EQ(cpStatus()->intfToMark(kEth1), Acl::IntfMark(260, kCp1));
  EXPECT_EQ(rebuilds(), before);
  // Another port's device name says nothing about this one.
  intfIs(kEth2, "et2b");
  EXPECT_EQ(ipv4Commands(), std::vector<std::string>{"et2b ipv4 257"});
}

TEST_F(ConfigSm, AStoredBindingWithoutItsStatusGetsTheNewMarkSent) {
  aclIs(kCp1, {1});
  cp()->cpAclIs(kEth1, kCp1);
  cpStatus()->intfToMarkIs(kEth1, Acl::IntfMark(300, kCp1));  // out of step: no status
  startAgent();
  ASSERT_TRUE(cpStatus()->cpAclStatus(kCp1));
  // The mark is read back, not spelled out: what matters is that the ACL status, the port's entry
  // and the command sent all agree on it.
  const uint32_t mark = cpStatus()->cpAclStatus(kCp1)->mark();
  EXPECT_EQ(cpStatus()->intfToMark(kEth1), Acl::IntfMark(mark, kCp1));
  auto cmds = markCommands();
  EXPECT_NE(std::find(cmds.begin(), cmds.end(), "et1 ipv4 " + std::to_string(mark)), cmds.end());
}

TEST_F(ConfigSm, EachModeActsOnlyOnItsOwnBindings) {
  aclIs(kCp1, {1});
  startAgent();
  markCommands();
  // Per-VRF mode: a global control-plane ACL rebuilds nothing.
  cp()->globalCpAclIs(L3::VrfName("default"), kCp1);
  EXPECT_FALSE(trace->contains("doApplyGlobalCpAcl"));
  config->cpAclModeIs(Acl::CpAclMode::global);
  // Taken after the mode switch, so a rebuild caused by the switch itself is not counted against
  // the port binding.
  const size_t before = rebuilds();
  cp()->cpAclIs(kEth1, kCp1);
  EXPECT_FALSE(cpStatus()->cpAclStatus(kCp1));
  EXPECT_TRUE(markCommands().empty());
  EXPECT_EQ(rebuilds(), before);
  // The VRF already names cp1 from the step above, so cp2 makes this a real change. The trace was
  // cleared by markCommands(), so the record found next belongs to this binding.
  cp()->globalCpAclIs(L3::VrfName("default"), kCp2);
  EXPECT_TRUE(trace->contains("void Vantor::Iptables::doApplyGlobalCpAcl()"));
}

TEST_F(ConfigSm, AnEgressBindingReappliesOnlyItsVrfAndARuleEditEveryVrf) {
  aclIs(kCp1, {1});
  auto red = vrfs->vrfIs(L3::VrfName("red"));
  red->stateIs(Ip::VrfState::up);
  auto inRed = ipStatus->ipIntfStatusIs(kEth2);
  auto l3 = Zel::make<L3::Intf::Status>(kEth2);
  l3->vrfIs(L3::VrfName("red"));
  inRed->l3StatusIs(l3);
  startAgent();
  const size_t defaultBefore = rebuilds("default");
  const size_t redBefore = rebuilds("red");
  intfConfig->config(Acl::ip())->intfIs(Acl::out())->intfIs(kEth2, kCp1);
  EXPECT_EQ(rebuilds("default"), defaultBefore);
  EXPECT_EQ(rebuilds("red"), redBefore + 1);
  aclIs(kCp1, {1, 2});
  // The edited ACL is bound only on a port in red, yet "default" is rebuilt too, once for each
  // VRF.
  EXPECT_EQ(rebuilds("default"), defaultBefore + 1);
  EXPECT_EQ(rebuilds("red"), redBefore + 2);
}

TEST_F(ConfigSm, AServiceChangeRebuildsThatServiceOnce) {
  aclIs(kCp1, {1});
  auto service = cp()->serviceAclIs(L3::VrfName("default"))->serviceIs(Zel::Name("ssh"));
  startAgent();
  trace->clear();
  service->portIs(2222);
  EXPECT_EQ(trace->count("void Vantor::Iptables::doApplyServiceAcl(const Zel::Name&) service ssh"),
            1u);
  // The trace is not cleared in between, so the 2 below is one run for the port change plus one
  // for this removal.
  cp()->serviceAclDel(L3::VrfName("default"));
  EXPECT_EQ(trace->count("void Vantor::Iptables::doApplyServiceAcl(const Zel::Name&) service ssh"),
            2u);
}

TEST(CpAclMarkPool, StartsFromTheStoredMarksAndHandsOutInOrder) {
  auto status = Zel::make<Acl::CpAclTypeStatus>(Acl::ip());
  status->cpAclStatusIs(Zel::Name("default-eth-port-cp-acl"), 257u);
  status->cpAclStatusIs(Zel::Name("p"), 300u);
  Vantor::CpAclMarkPool pool;
  pool.syncCpAclMarks(status.ptr());
  EXPECT_TRUE(pool.usedCpAclMark(257) && pool.usedCpAclMark(300));
  // The dynamic marks run from 260 to 12548, which is 12289 of them. The stored 300 is taken out,
  // leaving 12288; 257 lies below the range and takes nothing from it.
  EXPECT_EQ(pool.freeCpAclMarkQueue().size(), 12288u);
  EXPECT_EQ(pool.freeCpAclMarkDeq(), 260u);
  EXPECT_EQ(pool.freeCpAclMarkDeq(), 261u);
  // Neither 0 nor 257 is a dynamic mark, so both are dropped and only 261 joins the queue.
  pool.release(0);
  pool.release(257);
  pool.release(261);
  EXPECT_EQ(pool.freeCpAclMarkQueue().back(), 261u);
  Vantor::CpAclMarkPool empty;
  empty.syncCpAclMarks(nullptr);
  uint32_t last = 0;
  // With no stored status the whole range is free, so draw number 12289 gives 260 + 12288 = 12548
  // and leaves the queue empty.
  for (size_t i = 0; i < 12289; ++i) last = empty.freeCpAclMarkDeq();
  EXPECT_EQ(last, 12548u);
  // An unchanged version shows that asking an empty pool answers 0 without touching the queue.
  const uint64_t v = empty.freeCpAclMarkQueue().version();
  EXPECT_EQ(empty.freeCpAclMarkDeq(), 0u);
  EXPECT_EQ(empty.freeCpAclMarkQueue().version(), v);
  EXPECT_THROW(Vantor::Marker(12289), std::exception);
}

// A release into a full queue is refused as every enqueue is, and leaves
// the queue as it was; marks that are not dynamic never enter it.
TEST(CpAclMarkPool, ReleaseIntoAFullQueueRaisesAndChangesNothing) {
  Vantor::CpAclMarkPool pool;
  pool.syncCpAclMarks(nullptr);
  const uint64_t version = pool.freeCpAclMarkQueue().version();
  try {
    // 300 is in the dynamic range, so it gets as far as the queue, which already holds all 12289
    // marks.
    pool.release(300);
    ADD_FAILURE() << "no exception";
  } catch (const Zel::RangeException& e) {
    EXPECT_STREQ(e.what(), "ArrayQueueStack full");
  }
  EXPECT_EQ(pool.freeCpAclMarkQueue().version(), version);
  EXPECT_EQ(pool.freeCpAclMarkQueue().size(), 12289u);
  pool.release(257);  // not dynamic: dropped before the queue is asked
  EXPECT_EQ(pool.freeCpAclMarkQueue().version(), version);
}

}  // namespace
}  // namespace VantorTest

// Role changes after start-up, driven through the redundancy status and the
// VRF status entities as the host drives them.

#include <gtest/gtest.h>

#include "model/IpAclCpStatus.h"
#include "support/AgentFixture.h"

namespace VantorTest {
namespace {

using RoleChange = AgentFixture;

const L3::VrfName kRed("red");
const L3::VrfName kDefault("default");
const Acl::AclType kTypes[] = {Acl::AclType::ip, Acl::AclType::ipv6};

void becomeStandby(Redundancy::RedundancyStatus& status) {
  status.protocolIs(3);
  status.modeIs(2);
}
void becomeActive(Redundancy::RedundancyStatus& status) { status.modeIs(5); }

TEST_F(RoleChange, StandbyMissingAMountedMemberBecomesActiveWithoutTouchingIt) {
  store->entityIs("acl/config", nullptr);
  becomeStandby(*redundancy);
  auto agent = newAgent();
  start(agent);
  ASSERT_TRUE(agent->slave());
  trace->clear();
  becomeActive(*redundancy);
  EXPECT_FALSE(agent->slave());
  EXPECT_FALSE(agent->aclStatusAllSm());
  EXPECT_FALSE(agent->loggingSm());
  EXPECT_TRUE(trace->contains("doInitActive: mounted member config is absent", 0)) << trace->dump();
}

TEST_F(RoleChange, MissingMemberStopsEveryStepInvokedByName) {
  store->entityIs("acl/config", nullptr);
  auto agent = newAgent();
  start(agent);
  trace->clear();
  agent->doInitAll(Acl::AclType::ip);
  agent->doInitActive(Acl::AclType::ip);
  agent->doInitActive();
  EXPECT_EQ(agent->aclConfigSmSize(), 0u);
  EXPECT_EQ(agent->cpCounterPollingSmSize(), 0u);
  for (const char* step : {"doInitAll", "doInitActive"}) {
    EXPECT_TRUE(trace->contains(std::string(step) + ": mounted member config is absent", 0))
        << step;
  }
}

// Active, standby, the VRF down and up (a new record), active again: every
// family gets a poller of the new record and the start-up poll reaches it.
TEST_F(RoleChange, PollerKeptWhileStandbyIsReplacedWhenItsRecordWasRemade) {
  redundancy->protocolIs(3);
  redundancy->modeIs(5);
  auto agent = newAgent();
  start(agent);
  auto red = vrfs->vrfIs(kRed);
  red->stateIs(Ip::VrfState::up);
  Zel::Ptr<Vantor::AclCpCounterPollingSm> oldPoller[2];
  for (int i = 0; i < 2; ++i) {
    oldPoller[i] = agent->cpCounterPollingSm(kTypes[i])->counterPollingSm(kRed);
    ASSERT_TRUE(oldPoller[i]) << kTypes[i];
  }
  ASSERT_GE(oldPoller[0]->sockfd(), 0);

  redundancy->modeIs(2);
  ASSERT_TRUE(agent->slave());
  red->stateIs(Ip::VrfState::down);
  red->stateIs(Ip::VrfState::up);
  Zel::TraceCapture frameworkTrace({"Zel"});
  becomeActive(*redundancy);
  ASSERT_FALSE(agent->slave());

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(kTypes[i]);
    auto record = agent->ipAclTypeCpStatus(kTypes[i])->ipAclCpStatus(kRed);
    ASSERT_TRUE(record);
    auto poller = agent->cpCounterPollingSm(kTypes[i])->counterPollingSm(kRed);
    ASSERT_TRUE(poller);
    EXPECT_NE(poller, oldPoller[i]);
    EXPECT_EQ(poller->ipAclCpStatus(), record);
    EXPECT_GE(poller->sockfd(), 0);
    EXPECT_EQ(poller->polls(), 1u);  // the start-up's poll of all counters
    EXPECT_EQ(oldPoller[i]->sockfd(), -1);
    // The default VRF's poller had the same inputs all along: kept.
    auto defaultPoller = agent->cpCounterPollingSm(kTypes[i])->counterPollingSm(kDefault);
    ASSERT_TRUE(defaultPoller);
    EXPECT_EQ(defaultPoller->ipAclCpStatus(),
              agent->ipAclTypeCpStatus(kTypes[i])->ipAclCpStatus(kDefault));
  }
  EXPECT_FALSE(frameworkTrace.contains("raised an exception")) << frameworkTrace.dump();
}

}  // namespace
}  // namespace VantorTest

// The counter poller on the standby: its polls read and write nothing, and
// still keep their rhythm; on the active agent the same poll reads.

#include <gtest/gtest.h>

#include "acl/AclTypeConfig.h"
#include "acl/AclTypeStatus.h"
#include "acl/CpAclTypeConfig.h"
#include "agent/Agent.h"
#include "controlplane/AclCpCounterPollingSm.h"
#include "model/IpAclCpStatus.h"
#include "support/AgentFixture.h"
#include "tests/controlplane/ScriptedReader.h"
#include "zel/Clock.h"

namespace {

const L3::VrfName kVrf("red");

class CounterPollerAgentTest : public VantorTest::AgentFixture {};

TEST_F(CounterPollerAgentTest, StandbyReadsAndWritesNothing) {
  Zel::Ptr<Vantor::Agent> agent = newAgent();
  auto record = Vantor::ipAclCpStatusFactory(kVrf);
  auto chain = record->chainStatusIs(Zel::Name("c1"), Zel::Name("acl1"));
  chain->dataIs(1, Vantor::IpAclCpData(Acl::UniqueId(1)));
  auto typeStatus = Zel::make<Acl::AclTypeStatus>(Acl::AclType::ip);
  auto acl = typeStatus->aclIs(Zel::Name("acl1"));
  auto clock = Zel::make<Zel::Clock>(Zel::Name("poll"));
  Vantor::IptablesReader::CounterMap counts{{"c1", {9, 0}}};
  int loads = 0;
  // Active first: becoming active runs the start-up, which this agent, never
  // started, must not.
  for (bool slave : {false, true}) {
    SCOPED_TRACE(slave);
    agent->slaveIs(slave);
    auto sm = Vantor::AclCpCounterPollingSm::AclCpCounterPollingSmIs(
        record, typeStatus, nullptr, nullptr, clock, Acl::AclType::ip, agent.ptr());
    sm->iptablesReaderIs(std::make_unique<VantorTest::ScriptedReader>(&counts, &loads));
    loads = 0;
    counts["c1"] = {slave ? 20u : 9u, 0};
    sm->handleClock();
    EXPECT_EQ(loads, slave ? 0 : 1);
    // The standby's poll neither adds the rise nor stores the new reading.
    EXPECT_EQ(acl->ruleStatus(Acl::UniqueId(1)).packetCount(), 9u);
    EXPECT_EQ(chain->data(1).pkts(kVrf), 9u);
    EXPECT_EQ(sm->nextPollTime(), time->time() + 10);
  }
}

}  // namespace

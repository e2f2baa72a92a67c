#pragma once
// A small switch for the agent's tests: a state database holding every
// entity the agent mounts, recording iptables managers, a hand-driven clock
// and a captured trace.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "aclutils/RecordingIptablesManager.h"
#include "agent/Agent.h"
#include "zel/Time.h"
#include "zel/Trace.h"

namespace VantorTest {

class AgentFixture : public ::testing::Test {
 protected:
  AgentFixture();
  ~AgentFixture() override;

  // Creates the agent (not started) with the store, the redundancy status and
  // `devices` (the kernel command line: the fixture's file).
  Zel::Ptr<Vantor::Agent> newAgent();
  // doInit, then passes of the loop until the mounts have completed.
  void start(const Zel::Ptr<Vantor::Agent>& agent);
  void runLoop(int passes = 3);
  // Every restore text handed to any manager, in order.
  std::vector<AclUtils::RecordingIptablesManager::Write> writes() const;
  void cmdlineIs(const std::string& text);

  Zel::Ptr<Zorbel::EntityManager> store;
  Zel::Ptr<Redundancy::RedundancyStatus> redundancy;
  Zel::Ptr<Acl::Config> config;
  Zel::Ptr<Acl::IntfConfig> intfConfig;
  Zel::Ptr<Acl::Status> statusAll;
  Zel::Ptr<Acl::StatusCpLocal> statusCpLocal;
  Zel::Ptr<Zel::LogConfig> logConfig;
  Zel::Ptr<Ip::AllVrfStatusLocal> vrfs;
  Zel::Ptr<Ip::Status> ipStatus;
  std::unique_ptr<Zel::TestTimeSource> time;
  std::unique_ptr<Zel::TraceCapture> trace;
  std::vector<Zel::Ptr<AclUtils::RecordingIptablesManager>> managers;
  std::string cmdlinePath;
  Vantor::AgentDevices devices;
};

}  // namespace VantorTest

/*
 * Builds the state an agent needs before it starts, and takes the process-wide hooks down again
 * afterwards. The constructor installs the clock, the trace capture and the manager factory, then
 * fills the store with entities under their paths. A test changes those entities through the
 * fixture's members, gets an agent from newAgent, runs it with start or runLoop, and reads what
 * reached the managers through writes.
 */
#include "support/AgentFixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "aclutils/IptablesManagerFactory.h"
#include "agentbase/Cell.h"
#include "zel/ActivityManager.h"

namespace VantorTest {

AgentFixture::AgentFixture() {
  setenv("TELLMARK_DISABLE", "", 1);
  time = std::make_unique<Zel::TestTimeSource>(1000.0);
  trace = std::make_unique<Zel::TraceCapture>(std::vector<std::string>{"Acl", "Zorbel"});
  // The factory is global and captures this fixture, so the destructor has to replace it before
  // the members go. Each manager is also kept in managers, which leaves its writes readable
  // whatever the agent does with its own pointer.
  AclUtils::iptablesManagerFactoryIs([this](int aclType) -> Zel::Ptr<AclUtils::IptablesManager> {
    auto m = Zel::make<AclUtils::RecordingIptablesManager>(aclType);
    managers.push_back(m);
    return Zel::Ptr<AclUtils::IptablesManager>(m);
  });
  // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X
  // characters. It also creates the file, which cmdlineIs then reopens by its path.
  char tmpl[] = "/tmp/vantor-agent-cmdline-XXXXXX";
  const int fd = mkstemp(tmpl);
  ::close(fd);
  cmdlinePath = tmpl;
  cmdlineIs("ro quiet platform=qulo\n");
  devices.kernelCommandLinePath = cmdlinePath;

  store = Zel::Ptr<Zorbel::EntityManager>(new Zorbel::EntityManager());
  redundancy = Zel::make<Redundancy::RedundancyStatus>("status");
  config = Zel::make<Acl::Config>("config");
  intfConfig = Zel::make<Acl::IntfConfig>("all");
  // Both address families get configuration up front, so a test can fill in either one without
  // creating it.
  for (Acl::AclType t : {Acl::AclType::ip, Acl::AclType::ipv6}) {
    config->configIs(t);
    config->cpConfigIs(t);
    intfConfig->configIs(t);
  }
  config->cpAclModeIs(Acl::CpAclMode::perVrf);
  statusAll = Zel::make<Acl::Status>("all");
  statusCpLocal = Zel::make<Acl::StatusCpLocal>("cp");
  statusCpLocal->statusIs(Acl::AclType::ip);
  statusCpLocal->statusIs(Acl::AclType::ipv6);
  logConfig = Zel::make<Zel::LogConfig>("config");
  vrfs = Zel::make<Ip::AllVrfStatusLocal>("local");
  ipStatus = Zel::make<Ip::Status>("status");
  store->entityIs("acl/config", config);
  store->entityIs("acl/intf/config/all", intfConfig);
  store->entityIs(Zel::format("cell/%d/acl/status/dp", Cell::cellId()), Zel::make<Zel::Dir>("dp"));
  store->entityIs(Cell::path("acl/status/cp"), statusCpLocal);
  store->entityIs("acl/status/all", statusAll);
  store->entityIs("logging/config", logConfig);
  store->entityIs("interface/status/all", Zel::make<Interface::AllIntfStatusDir>("all"));
  store->entityIs(Cell::path("interface/status/local"),
                  Zel::make<Interface::AllIntfStatusLocalDir>("local"));
  store->entityIs("interface/status/eth/intf", Zel::make<Interface::EthIntfStatusDir>("intf"));
  store->entityIs(Cell::path("ip/vrf/status/local"), vrfs);
  store->entityIs("ip/status", ipStatus);
}

AgentFixture::~AgentFixture() {
  AclUtils::iptablesManagerFactoryIs(nullptr);
  std::remove(cmdlinePath.c_str());
  unsetenv("TELLMARK_DISABLE");
}

// Replaces the whole content, and the temporary stream closes at the end of the statement, so the
// text is in the file on return.
void AgentFixture::cmdlineIs(const std::string& text) { std::ofstream(cmdlinePath) << text; }

// Each call makes a separate agent on the same store and redundancy status, so a second agent
// finds the state left there by the first.
Zel::Ptr<Vantor::Agent> AgentFixture::newAgent() {
  auto agent = Zel::make<Vantor::Agent>(Zel::Name("Acl"), devices);
  agent->entityManagerIs(store);
  agent->redundancyStatusIs(redundancy);
  return agent;
}

void AgentFixture::runLoop(int passes) {
  for (int i = 0; i < passes; ++i) Zel::activityManager()->runOnce(0);
}

void AgentFixture::start(const Zel::Ptr<Vantor::Agent>& agent) {
  agent->doInit();
  runLoop();
}

// Goes manager by manager in the order they were made, so writes of different managers are not
// interleaved by time.
std::vector<AclUtils::RecordingIptablesManager::Write> AgentFixture::writes() const {
  std::vector<AclUtils::RecordingIptablesManager::Write> all;
  for (const auto& m : managers) {
    for (const auto& w : m->writes()) all.push_back(w);
  }
  return all;
}

}  // namespace VantorTest

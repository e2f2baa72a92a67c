// VRFs and interfaces coming and going in the lab switch's state file, and
// counters following real traffic, seen the way a user sees them: the host
// running for real in test namespaces, changes reloaded with SIGHUP, the
// kernel's rule sets read back, the status through --status-out and SIGUSR1,
// and the host's raw sockets found in each VRF's namespace.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HostKernelFiles.h"
#include "netns/SocketAt.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace VantorTest {
namespace {

using nlohmann::json;

// The namespaces of VrfHost, made before its host starts and removed after
// it stops.
struct VrfNamespaces {
  TestNetns agent_;
  TestNetns red_;
  TestNetns blue_;
};

// The lab switch with red in the given namespace and a blue VRF (down) with
// a service ACL; standby: on the standby of a redundant pair.
json vrfLab(const TestNetns& red, const TestNetns& blue, bool standby) {
  json state = labWithRed(red.name());
  state["cell/1/ip/vrf/status/local"]["blue"] = {{"state", "down"},
                                                 {"networkNamespace", blue.name()}};
  state["acl/config"]["ip"]["serviceAcl"]["blue"] = {
      {"ssh", {{"protocol", "tcp"}, {"port", 22}, {"aclName", "ssh-acl"}}}};
  if (standby) state["redundancy/status"] = {{"protocol", 3}, {"mode", 2}};
  return state;
}

// vantor-host on the lab switch, in a namespace of its own, with red and
// blue in theirs; the state file is the test's to change.
class VrfHost : private VrfNamespaces, public StateFileHost {
 public:
  explicit VrfHost(bool standby = false)
      : StateFileHost(agent_.name(), vrfLab(red_, blue_, standby), "Acl/0,3,8,Zel/0") {}

  json& vrf(const char* name) { return state()["cell/1/ip/vrf/status/local"][name]; }
  const TestNetns& agentNs() const { return agent_; }
  const TestNetns& red() const { return red_; }
  const TestNetns& blue() const { return blue_; }

  // Waits until the trace has been quiet for a while; the trace since the
  // last call.
  std::string settle() {
    off_t size = -1;
    for (int quiet = 0, i = 0; quiet < 5 && i < 200; ++i) {
      usleep(50 * 1000);
      struct stat st {};
      const off_t now = ::stat(tracePath().c_str(), &st) == 0 ? st.st_size : -1;
      quiet = now >= 0 && now == size ? quiet + 1 : 0;
      size = now;
    }
    return traceSinceLast();
  }
  std::string reload() {
    signalReload();
    return settle();
  }
  // The status file, written on SIGUSR1.
  json status() {
    ::unlink(statusPath().c_str());
    kill(pid(), SIGUSR1);
    for (int i = 0; i < 200; ++i) {
      usleep(20 * 1000);
      json read = json::parse(slurp(statusPath()), nullptr, false);
      if (!read.is_discarded()) return read;
    }
    return json();
  }
};

bool serviceStatusOf(const json& status, const char* vrf) {
  return status.at("cell/1/acl/status/cp").at("status").at("ip").at("serviceAcl").contains(vrf);
}

// Brought up, down, up again, dropped from the file while up and listed
// again: blue's rule sets, the host's raw sockets in blue's namespace (on
// the active supervisor only) and blue's service status follow; the
// standby then becomes active and opens its sockets.
TEST(HostKernelVrf, VrfLifecycleReachesTheKernelOnBothRoles) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (bool standby : {false, true}) {
    SCOPED_TRACE(standby ? "standby" : "active");
    VrfHost host(standby);
    host.settle();
    const std::pair<int, int> none{0, 0};
    const std::pair<int, int> both = standby ? none : std::pair<int, int>{1, 1};
    ASSERT_EQ(rawSocketsIn(host.red().name(), host.pid()), both) << host.errors();
    const std::vector<std::string> untouched = shapeOf(host.blue().name());
    EXPECT_FALSE(holdsLine(untouched, "cp-web"));

    host.vrf("blue")["state"] = "up";
    host.reload();
    const std::vector<std::string> once = shapeOf(host.blue().name());
    EXPECT_TRUE(holdsLine(once, "-A INPUT -j #cp-web")) << testing::PrintToString(once);
    EXPECT_TRUE(holdsLine(once, "ipv6 -A INPUT -j #cp-web6"));
    EXPECT_EQ(rawSocketsIn(host.blue().name(), host.pid()), both);
    EXPECT_EQ(serviceStatusOf(host.status(), "blue"), !standby);

    // Down: the objects go, the rules stay where they are.
    host.vrf("blue")["state"] = "down";
    host.reload();
    EXPECT_EQ(shapeOf(host.blue().name()), once);
    EXPECT_EQ(rawSocketsIn(host.blue().name(), host.pid()), none);
    EXPECT_FALSE(serviceStatusOf(host.status(), "blue"));

    host.vrf("blue")["state"] = "up";
    const std::string again = host.reload();
    EXPECT_NE(again.find("writeIptablesRules: VRF blue"), std::string::npos);
    EXPECT_EQ(shapeOf(host.blue().name()), once);
    EXPECT_EQ(rawSocketsIn(host.blue().name(), host.pid()), both);

    // Dropped from the file while up: everything stays; listed again, a new
    // status object: the rule set is written anew and the sockets replaced.
    const json blue = host.vrf("blue");
    host.state()["cell/1/ip/vrf/status/local"].erase("blue");
    host.reload();
    EXPECT_EQ(rawSocketsIn(host.blue().name(), host.pid()), both);
    host.vrf("blue") = blue;
    const std::string back = host.reload();
    EXPECT_EQ(back.find("raised an exception"), std::string::npos) << back;
    EXPECT_NE(back.find("writeIptablesRules: VRF blue"), std::string::npos);
    EXPECT_EQ(shapeOf(host.blue().name()), once);
    EXPECT_EQ(rawSocketsIn(host.blue().name(), host.pid()), both);

    if (standby) {
      host.state()["redundancy/status"] = {{"protocol", 3}, {"mode", 5}};
      host.reload();
      EXPECT_EQ(rawSocketsIn(host.blue().name(), host.pid()), std::pair(1, 1));
      EXPECT_EQ(rawSocketsIn(host.red().name(), host.pid()), std::pair(1, 1));
    }
    EXPECT_EQ(host.stop(), 0) << host.errors();
  }
}

// A VRF zeta naming a second name of red's namespace (a bind mount) would
// have its start-up text wipe red's rule sets: refused at load (exit 2, the
// host applies nothing) and on reload (the running state kept), as would a
// second name of the agent's own namespace.
TEST(HostKernelVrf, ANamespaceUnderASecondNameIsRefusedAtLoadAndOnReload) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  const std::string field = "cell/1/ip/vrf/status/local.zeta.networkNamespace: ";
  for (bool ofRed : {true, false}) {
    SCOPED_TRACE(ofRed ? "red's namespace" : "the agent's namespace");
    TestNetns agent;
    TestNetns red;
    const NetnsAlias alias(NetnsAlias::fileOf(ofRed ? red : agent));
    const std::string problem =
        "namespace '" + alias.name() +
        (ofRed ? "' is that of VRF 'red' under another name" : "' is the one the agent runs in");
    json state = labWithRed(red.name());
    state["cell/1/ip/vrf/status/local"]["zeta"] = {{"state", "up"},
                                                   {"networkNamespace", alias.name()}};
    {
      TempDir dir;
      std::ofstream(dir.file("state.json")) << state.dump();
      BackgroundHostIn host(agent.name(), {"--state", dir.file("state.json"), "--run-for", "0"}, {},
                            dir);
      EXPECT_EQ(host.stop(0), 2) << host.errors();
      EXPECT_NE(host.errors().find(field + problem), std::string::npos) << host.errors();
      EXPECT_FALSE(holdsLine(bothFamilies(red.name()), "cp-web"));
      EXPECT_FALSE(holdsLine(bothFamilies(agent.name()), "cp-web"));
    }
    StateFileHost host(agent.name(), labWithRed(red.name()), "Acl/0,8");
    ASSERT_FALSE(host.settledStatus().is_null()) << host.errors();
    const std::vector<std::string> redBefore = bothFamilies(red.name());
    ASSERT_TRUE(holdsLine(redBefore, "cp-web"));
    host.state() = state;
    host.signalReload();
    ASSERT_FALSE(host.settledStatus().is_null()) << host.errors();
    const std::string err = host.errors();
    EXPECT_NE(err.find(field + problem), std::string::npos) << err;
    EXPECT_NE(err.find("(not applied; the running state is kept)"), std::string::npos) << err;
    EXPECT_EQ(bothFamilies(red.name()), redBefore);
    EXPECT_EQ(slurp(host.tracePath()).find("writeIptablesRules: VRF zeta"), std::string::npos);
    EXPECT_EQ(host.stop(), 0) << host.errors();
  }
}

// Ethernet1/2 carries the egress ACLs egress-web (IPv4) and egress6 (IPv6):
// moved into red, its FORWARD jumps leave the agent's namespace and appear
// in red's, in both families; moved back, the other way round.
TEST(HostKernelVrf, MovedInterfaceTakesItsEgressJumpsAlong) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  VrfHost host;
  host.settle();
  const std::string v4 = "-A FORWARD -o et1_2 -j ";
  const std::string v6 = "ipv6 " + v4;
  auto at = [&](const TestNetns& ns) {
    bool has4 = false, has6 = false;
    for (const std::string& l : bothFamilies(ns.name())) {
      has4 = has4 || l.rfind(v4, 0) == 0;
      has6 = has6 || l.rfind(v6, 0) == 0;
    }
    return std::pair(has4, has6);
  };
  ASSERT_EQ(at(host.agentNs()), std::pair(true, true)) << host.errors();
  ASSERT_EQ(at(host.red()), std::pair(false, false));
  for (const char* vrf : {"red", "default"}) {
    SCOPED_TRACE(vrf);
    host.state()["ip/status"]["Ethernet1/2"] = vrf;
    const std::string trace = host.reload();
    const bool inRed = std::string(vrf) == "red";
    EXPECT_EQ(at(host.agentNs()), std::pair(!inRed, !inRed)) << trace;
    EXPECT_EQ(at(host.red()), std::pair(inRed, inRed));
    EXPECT_EQ(trace.find("raised an exception"), std::string::npos) << trace;
  }
  EXPECT_EQ(host.stop(), 0) << host.errors();
}

// Datagrams and connection attempts sent from a peer namespace.
void sendFrom(const TestNetns& peer, const char* to, int type, int port, int count) {
  for (int i = 0; i < count; ++i) {
    const int fd = Mivo::socketAt(AF_INET, type, 0, peer.name());
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, to, &a.sin_addr);
    if (type == SOCK_DGRAM) {
      EXPECT_EQ(sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof a), 1);
    } else {
      // The SYN is accepted and answered with a reset: refused at once.
      EXPECT_NE(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    close(fd);
  }
}

// The packet count of a rule of cp-web in "statusCp" (0 while it has none).
uint64_t cpWebPackets(const json& status, const char* rule) {
  const json& rules =
      status.at("statusCp").at("status").at("ip").at("acl").at("cp-web").at("ruleStatus");
  if (!rules.contains(rule)) return 0;
  return rules.at(rule).at("packetCount").get<uint64_t>();
}

// Packets into red and blue hit cp-web's permit (tcp 80) and deny rules; the
// next timed poll adds exactly them to cp-web's rule statuses, each VRF's
// once; a counter update request reads the kernel at once.
TEST(HostKernelVrf, CountersFollowTrafficIntoEachVrf) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  VrfHost host;
  host.settle();
  host.vrf("blue")["state"] = "up";
  host.reload();
  TestNetns peerRed;
  TestNetns peerBlue;
  VethPair toRed(peerRed, "198.51.100.1/30", host.red(), "198.51.100.2/30");
  VethPair toBlue(peerBlue, "203.0.113.1/30", host.blue(), "203.0.113.2/30");
  const json before = host.status();
  ASSERT_FALSE(before.is_null()) << host.errors();
  const uint64_t permit0 = cpWebPackets(before, "10");
  const uint64_t deny0 = cpWebPackets(before, "30");

  sendFrom(peerRed, "198.51.100.2", SOCK_STREAM, 80, 3);
  sendFrom(peerRed, "198.51.100.2", SOCK_DGRAM, 5000, 2);
  sendFrom(peerBlue, "203.0.113.2", SOCK_STREAM, 80, 4);
  // Each VRF's poller keeps its own rhythm: the rises come at each one's
  // next poll, within its period.
  json status;
  uint64_t seen = permit0, lastRise = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 120 && seen != permit0 + 7; ++i) {
    usleep(100 * 1000);
    status = host.status();
    const uint64_t now = cpWebPackets(status, "10");
    if (now != seen) lastRise = now - seen;
    seen = now;
  }
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(waited, 12.0);
  ASSERT_EQ(cpWebPackets(status, "10"), permit0 + 7) << status.dump(1);
  EXPECT_EQ(cpWebPackets(status, "30"), deny0 + 2);

  // The VRF polled last has its next timed poll ten seconds away: packets
  // sent there now are read only by the request.
  if (lastRise == 3) {
    sendFrom(peerRed, "198.51.100.2", SOCK_DGRAM, 5000, 5);
  } else {
    sendFrom(peerBlue, "203.0.113.2", SOCK_DGRAM, 5000, 5);
  }
  host.state()["acl/config"]["ip"]["acls"]["cp-web"]["counterUpdateRequestTime"] = 1;
  const auto asked = std::chrono::steady_clock::now();
  host.reload();
  status = host.status();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count(), 5.0);
  EXPECT_EQ(cpWebPackets(status, "30"), deny0 + 7) << status.dump(1);
  EXPECT_EQ(cpWebPackets(status, "10"), permit0 + 7);
  EXPECT_EQ(host.stop(), 0) << host.errors();
}

}  // namespace
}  // namespace VantorTest

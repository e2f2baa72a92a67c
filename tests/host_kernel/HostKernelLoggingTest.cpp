// ACL logging on the packet-access road, as a user meets it: vantor-host runs
// a switch whose interface Ethernet1 (a veth end in the agent's namespace)
// has MAC, IPv4 and IPv6 ACLs bound ingress with logging rules; frames sent
// from the veth peer give the log lines on the host's standard error,
// rate-limited per interface, and a flood leaves reloads, status writes and
// counter polls on time.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "HostKernelFiles.h"
#include "netns/SocketAt.h"
#include "netns/UniqueFd.h"
#include "support/KernelTest.h"
#include "tests/logging/LoggedFrames.h"

namespace VantorTest {
namespace {

using nlohmann::json;
using namespace LoggingTest;
using Clock = std::chrono::steady_clock;
// How long a line or a status the host owes may take on a loaded machine.
// Waits end as soon as what they wait for is there; the periods of the rate
// limit are lower bounds (a full period at least) and stay as they are.
constexpr std::chrono::seconds kPatience(30);

// Besides the logged ACLs, a control-plane ACL "cpl" on Ethernet1, whose
// counters a request (counterUpdateRequestTime) has polled at once.
json switchState(const std::string& device, const char* macAction, int counterRequest = 0) {
  json state = {
      {"interface/status/all", {{"Ethernet1", {{"deviceName", device}}}}},
      {"ip/status", {{"Ethernet1", "default"}}},
      {"acl/config",
       {{"ip",
         {{"acls",
           {{"ips",
             {{"rules",
               {{"10",
                 {{"action", "deny"},
                  {"protocol", "tcp"},
                  {"dport", "eq 22"},
                  {"log", true}}}}}}}}}}},
        {"ipv6",
         {{"acls",
           {{"ip6s",
             {{"rules", {{"10", {{"action", "permit"}, {"protocol", "udp"}, {"log", true}}}}}}}}}}},
        {"mac",
         {{"acls",
           {{"macs",
             {{"rules",
               {{"10",
                 {{"action", macAction}, {"log", true}, {"source", "02:00:00:00:00:01"}}}}}}}}}}}}},
      {"acl/intf/config/all",
       {{"ip", {{"in", {{"Ethernet1", "ips"}}}}},
        {"ipv6", {{"in", {{"Ethernet1", "ip6s"}}}}},
        {"mac", {{"in", {{"Ethernet1", "macs"}}}}}}}};
  json& ip = state["acl/config"]["ip"];
  ip["acls"]["cpl"] = {{"rules", {{"10", {{"action", "permit"}, {"protocol", "udp"}}}}}};
  if (counterRequest != 0) ip["acls"]["cpl"]["counterUpdateRequestTime"] = counterRequest;
  ip["cpAcl"] = {{"Ethernet1", "cpl"}};
  return state;
}

// Sends frames out of a device of a namespace.
class FrameSender {
 public:
  FrameSender(const std::string& ns, const std::string& device)
      : fd_(Mivo::socketAt(AF_PACKET, SOCK_RAW, 0, ns)) {
    if (!fd_.valid()) throw std::runtime_error("no packet socket in " + ns);
    addr_.sll_family = AF_PACKET;
    addr_.sll_ifindex = static_cast<int>(indexOf(ns, device));
    addr_.sll_halen = 6;
  }
  void send(const FrameBytes& frame) const {
    if (::sendto(fd_.get(), frame.bytes().data(), frame.size(), 0,
                 reinterpret_cast<const sockaddr*>(&addr_), sizeof(addr_)) < 0) {
      ADD_FAILURE() << "sendto: " << errno;
    }
  }

 private:
  static unsigned indexOf(const std::string& ns, const std::string& device) {
    const RunResult r = runIn(ns, {systemTool("ip"), "-o", "link", "show", device});
    return static_cast<unsigned>(std::stoul(r.out));
  }
  Mivo::UniqueFd fd_;
  sockaddr_ll addr_{};
};

FrameBytes tcpFrame(uint8_t srcMacLast, uint16_t sport) {
  return PacketTest::ethHeader({2, 0, 0, 0, 0, 2}, {2, 0, 0, 0, 0, srcMacLast}, 0x0800)
      .append(ipv4(6, tcp(sport, 22)));
}

// Traffic no logged rule matches: neither the MAC ACL's source nor TCP.
FrameBytes backgroundFrame(uint16_t sport) {
  return PacketTest::ethHeader({2, 0, 0, 0, 0, 2}, {2, 0, 0, 0, 0, 5}, 0x0800)
      .append(ipv4(17, udp(sport, 9)));
}

FrameBytes udp6Frame() {
  return PacketTest::ethHeader({2, 0, 0, 0, 0, 2}, {2, 0, 0, 0, 0, 3}, 0x86dd)
      .append(ipv6(17, udp(5000, 53)));
}

class HostLoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VANTOR_KERNEL_TEST_OR_SKIP();
    veth_ = std::make_unique<VethPair>(agentNs_, "", peerNs_, "");
    // No IPv6 on the link: the kernels' neighbour and listener messages would
    // take the interface's logged packet of a period.
    for (const auto& [ns, device] :
         {std::pair{agentNs_.name(), veth_->nameA()}, std::pair{peerNs_.name(), veth_->nameB()}}) {
      const RunResult r =
          runIn(ns, {systemTool("sysctl"), "-qw", "net.ipv6.conf." + device + ".disable_ipv6=1"});
      ASSERT_EQ(r.exitStatus, 0) << r.err;
    }
    writeState("permit");
    host_ = std::make_unique<BackgroundHostIn>(
        agentNs_.name(),
        std::vector<std::string>{"--state", dir_.file("state.json"), "--status-out",
                                 dir_.file("status.json")},
        std::vector<std::string>{}, dir_);
    sender_ = std::make_unique<FrameSender>(peerNs_.name(), veth_->nameB());
    // The devices open once the agent has started: a frame a period until
    // one logs, so that none waits behind another.
    for (const auto end = Clock::now() + kPatience;
         countOf("%ACL-6-IPACCESS") == 0 && Clock::now() < end;) {
      sender_->send(tcpFrame(9, 1));
      waitFor("%ACL-6-IPACCESS", std::chrono::milliseconds(1100));
    }
    ASSERT_GT(countOf("%ACL-6-IPACCESS"), 0u) << host_->errors();
    // A full period, so that the next frame is the first of its period.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  }
  void TearDown() override {
    if (host_) {
      EXPECT_EQ(host_->stop(SIGTERM), 0) << host_->errors();
    }
  }

  void writeState(const char* macAction, int counterRequest = 0) {
    std::ofstream(dir_.file("state.json"), std::ios::trunc)
        << switchState(veth_->nameA(), macAction, counterRequest).dump();
  }
  // The status the host writes on SIGUSR1, or null when none comes within
  // the limit.
  json statusWithin(std::chrono::milliseconds limit) const {
    ::unlink(dir_.file("status.json").c_str());
    const auto asked = Clock::now();
    kill(host_->pid(), SIGUSR1);
    while (Clock::now() - asked < limit) {
      json status = json::parse(slurp(dir_.file("status.json")), nullptr, false);
      if (!status.is_discarded()) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
  }
  static double cplUpdateTime(const json& status) {
    const json* t = &status;
    for (const char* key : {"statusCp", "status", "ip", "acl", "cpl", "counterUpdateTime"}) {
      if (!t->is_object() || !t->contains(key)) return 0;
      t = &t->at(key);
    }
    return t->is_number() ? t->get<double>() : 0;
  }
  size_t countOf(const std::string& text) const {
    const std::string err = host_->errors();
    size_t n = 0;
    for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
    return n;
  }
  bool waitFor(const std::string& text, std::chrono::milliseconds limit) const {
    for (auto end = Clock::now() + limit; Clock::now() < end;) {
      if (countOf(text) > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return countOf(text) > 0;
  }

  TestNetns agentNs_;
  TestNetns peerNs_;
  TempDir dir_;
  std::unique_ptr<VethPair> veth_;
  std::unique_ptr<BackgroundHostIn> host_;
  std::unique_ptr<FrameSender> sender_;
};

TEST_F(HostLoggingTest, FramesFromThePeerGiveTheExactLogLines) {
  sender_->send(tcpFrame(1, 1024));
  EXPECT_TRUE(
      waitFor("%ACL-6-MACACCESS: list macs Ethernet1 permitted 0800 02:00:00:00:00:01 -> "
              "02:00:00:00:00:02 tcp 10.0.0.1(1024) -> 10.0.0.2(22)\n",
              kPatience))
      << host_->errors();
  EXPECT_TRUE(
      waitFor("%ACL-6-IPACCESS: list ips Ethernet1 denied tcp 10.0.0.1(1024) -> "
              "10.0.0.2(22)\n",
              kPatience));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  sender_->send(udp6Frame());
  EXPECT_TRUE(
      waitFor("%ACL-6-IP6ACCESS: list ip6s Ethernet1 permitted udp 2001:db8::1(5000) -> "
              "2001:db8::2(53)\n",
              kPatience))
      << host_->errors();
}

TEST_F(HostLoggingTest, FloodIsRateLimitedPerInterfaceAndLeavesReloadStatusAndPollOnTime) {
  const size_t before = countOf("%ACL-6-IPACCESS");
  std::atomic<bool> flooding{true};
  // Distinct source ports: the messages' own rate limit would let each through.
  std::thread flood([&] {
    for (uint16_t port = 2000; flooding; port = port == 60000 ? 2000 : port + 1) {
      sender_->send(tcpFrame(1, port));
    }
  });
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // The flood does not starve the host's signals: the status comes.
  const json status = statusWithin(kPatience);
  ASSERT_FALSE(status.is_null()) << "no status written on SIGUSR1 during the flood";
  const double polledBefore = cplUpdateTime(status);

  // The reload reaches the running agent during the flood: the MAC rule now
  // denies, and the next packet logged says so; the counter request it
  // carries polls the kernel at once, long before the next timed poll.
  writeState("deny", 1);
  kill(host_->pid(), SIGHUP);
  EXPECT_TRUE(waitFor("%ACL-6-MACACCESS: list macs Ethernet1 denied 0800", kPatience))
      << host_->errors();
  double polledAfter = polledBefore;
  for (const auto end = Clock::now() + kPatience;
       polledAfter <= polledBefore && Clock::now() < end;) {
    const json now = statusWithin(kPatience);
    if (!now.is_null()) polledAfter = cplUpdateTime(now);
  }
  EXPECT_GT(polledAfter, polledBefore) << "no counter poll during the flood";
  flooding = false;
  flood.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const size_t lines = countOf("%ACL-6-IPACCESS") - before;
  EXPECT_GE(lines, 1u);
  EXPECT_LE(static_cast<double>(lines), seconds + 2) << "about one logged packet a second";
}

// Under steady background traffic that no logged rule matches, a new
// denied-and-logged flow is logged at once: the interface's device holds only
// frames a logged rule can match, so the flow's first packet is the next one
// read. The goal is a line within two rate-limit periods of the first packet.
TEST_F(HostLoggingTest, NewLoggedFlowIsLoggedPromptlyThroughBackgroundTraffic) {
  std::atomic<bool> sending{true};
  std::thread background([&] {
    auto next = Clock::now();
    for (uint16_t port = 1000; sending; port = port == 60000 ? 1000 : port + 1) {
      sender_->send(backgroundFrame(port));
      next += std::chrono::milliseconds(1);
      std::this_thread::sleep_until(next);
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const size_t before = countOf("%ACL-6-IPACCESS");
  const std::string line =
      "%ACL-6-IPACCESS: list ips Ethernet1 denied tcp 10.0.0.1(4000) -> 10.0.0.2(22)\n";
  // The flow sends a packet every 100 ms until its line comes.
  const auto first = Clock::now();
  double seconds = -1;
  while (Clock::now() - first < std::chrono::seconds(30)) {
    sender_->send(tcpFrame(9, 4000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (countOf(line) > 0) {
      seconds = std::chrono::duration<double>(Clock::now() - first).count();
      break;
    }
  }
  sending = false;
  background.join();
  ASSERT_GE(seconds, 0) << "no line for the new flow within 30 s of its first packet";
  RecordProperty("first_line_seconds", std::to_string(seconds));
  std::cout << "first line of the new flow " << seconds << " s after its first packet\n";
  // One period of the rate limit is a second: two periods, with a margin
  // for a loaded machine.
  EXPECT_LT(seconds, 2.0 + 1.0);
  // Nothing of the background was logged: the flow's line is the first since.
  EXPECT_EQ(countOf("%ACL-6-IPACCESS: list ips Ethernet1 denied udp"), 0u);
  EXPECT_GE(countOf("%ACL-6-IPACCESS"), before + 1);
}

}  // namespace
}  // namespace VantorTest

// Real traffic through a host whose restore tool fails for a while: the
// host runs in the router namespace, its egress ACL out of the device
// towards hostB denies one UDP flow and permits another, and datagrams of
// both go from hostA to hostB all along. A tool that fails without naming a
// line changes nothing, so no recovery may open the tables for a moment;
// hostB's own counters tell what got through.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/KernelTest.h"
#include "support/NetnsHarness.h"
#include "tests/host_kernel/HostKernelFiles.h"
#include "tests/nflog_kernel/NflogRouter.h"

namespace VantorTest {
namespace {

using Mode = ScriptedRestoreTools::Mode;

constexpr int kDeniedPort = 53;
constexpr int kPermittedPort = 9000;

// Ethernet1 faces hostA, Ethernet2 hostB; Ethernet2's egress ACL denies
// the DNS datagrams and permits the rest. Rule 20 permits a port no
// datagram goes to: the reloads change it and nothing else.
nlohmann::json routerState(const NflogRouter& net) {
  return {
      {"interface/status/all",
       {{"Ethernet1", {{"deviceName", net.inDevice()}}},
        {"Ethernet2", {{"deviceName", net.outDevice()}}}}},
      {"ip/status", {{"Ethernet1", "default"}, {"Ethernet2", "default"}}},
      {"acl/config",
       {{"ip",
         {{"acls",
           {{"egress-dns",
             {{"rules",
               {{"10",
                 {{"action", "deny"},
                  {"protocol", "udp"},
                  {"dport", "eq " + std::to_string(kDeniedPort)}}},
                {"20", {{"action", "permit"}, {"protocol", "udp"}, {"dport", "eq 4400"}}},
                {"30", {{"action", "permit"}}}}}}}}}}}}},
      {"acl/intf/config/all", {{"ip", {{"out", {{"Ethernet2", "egress-dns"}}}}}}},
  };
}

// Datagrams to both ports from hostA, a pair every `gap`, until stopped.
class PacedSender {
 public:
  PacedSender(const NflogRouter& net, std::chrono::microseconds gap)
      : thread_([this, &net, gap] { run(net, gap); }) {}
  ~PacedSender() { stop(); }
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  // How many pairs went out; valid after stop().
  uint64_t pairs() const { return pairs_; }
  const std::string& error() const { return error_; }

 private:
  void run(const NflogRouter& net, std::chrono::microseconds gap) {
    auto next = std::chrono::steady_clock::now();
    try {
      while (running_) {
        net.sendFromA(1, kDeniedPort);
        net.sendFromA(1, kPermittedPort);
        ++pairs_;
        next += gap;
        std::this_thread::sleep_until(next);
      }
    } catch (const std::exception& e) {
      error_ = e.what();
    }
  }

  std::atomic<bool> running_{true};
  std::atomic<uint64_t> pairs_{0};
  std::string error_;
  std::thread thread_;
};

// What arrived in hostB for each port, counted by its INPUT chain.
struct Arrivals {
  uint64_t denied = 0;
  uint64_t permitted = 0;
};

void countArrivals(const NflogRouter& net) {
  for (int port : {kDeniedPort, kPermittedPort}) {
    const RunResult r = runIn(net.hostB().name(), {systemTool("iptables-legacy"), "-A", "INPUT",
                                                   "-p", "udp", "--dport", std::to_string(port)});
    if (r.exitStatus != 0) throw std::runtime_error("cannot count in hostB: " + r.err);
  }
}

Arrivals arrivals(const NflogRouter& net) {
  Arrivals a;
  for (const RuleCounters& c : chainCounters(net.hostB().name(), IpFamily::ipv4, "INPUT")) {
    if (c.rule.find("--dport " + std::to_string(kDeniedPort)) != std::string::npos) {
      a.denied = c.packets;
    }
    if (c.rule.find("--dport " + std::to_string(kPermittedPort)) != std::string::npos) {
      a.permitted = c.packets;
    }
  }
  return a;
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool waitFor(const std::function<bool()>& done, double seconds) {
  return waitUntil(done, seconds,
                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
}

// Five reloads while the tool fails without a word for about 3 s, then the
// tool works again: not one denied datagram reaches hostB, the permitted
// ones keep flowing, and the tables end as a clean start of the last file
// makes them.
TEST(HostRecoveryTraffic, AToolFailingForAWhileLetsNoDeniedPacketThrough) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  if (systemTool("iptables-legacy-restore").empty()) {
    GTEST_SKIP() << "iptables-legacy-restore is not installed";
  }
  NflogRouter net;
  countArrivals(net);
  ScriptedRestoreTools tools;
  StateFileHost host(net.router().name(), routerState(net), "Acl/0", {}, tools.binds());
  ASSERT_FALSE(host.settledStatus().is_null()) << host.errors();
  ASSERT_TRUE(holdsLine(bothFamilies(net.router().name()), "--dport 53")) << host.errors();
  // The first datagram resolves hostB's address.
  net.sendFromA(1, kPermittedPort);
  ASSERT_TRUE(waitFor([&] { return arrivals(net).permitted == 1; }, 10.0));

  // About 10000 datagrams a second, half of them denied.
  PacedSender sender(net, std::chrono::microseconds(200));
  tools.setBoth(Mode::fail);
  const std::string failed = "the tables are as before the run";
  for (int reload = 1; reload <= 5; ++reload) {
    host.state()["acl/config"]["ip"]["acls"]["egress-dns"]["rules"]["20"]["dport"] =
        "eq " + std::to_string(4400 + reload);
    // The next reload only once the host has done with this one, and has
    // tried its rule set.
    const size_t before = occurrences(slurp(host.tracePath()), failed);
    const size_t reloads = occurrences(host.errors(), "vantor-host: reloaded ");
    host.signalReload();
    ASSERT_TRUE(waitFor(
        [&] {
          return occurrences(host.errors(), "vantor-host: reloaded ") > reloads &&
                 occurrences(slurp(host.tracePath()), failed) > before;
        },
        20.0))
        << host.errors();
  }
  // Retries come 0.5 s, 1 s and 2 s apart: three more fail within about 3 s.
  ASSERT_TRUE(waitFor(
      [&] {
        return host.errors().find("VRF default ipv4: rules still not applied after 4 tries") !=
               std::string::npos;
      },
      20.0))
      << host.errors();
  tools.setBoth(Mode::real);
  ASSERT_TRUE(waitFor(
      [&] {
        return host.errors().find("VRF default ipv4: rules applied again") != std::string::npos;
      },
      20.0))
      << host.errors();
  // Datagrams after the recovery too, through the rule set the retry built.
  const uint64_t recovered = sender.pairs();
  ASSERT_TRUE(waitFor([&] { return sender.pairs() > recovered + 2000; }, 20.0));
  sender.stop();
  ASSERT_EQ(sender.error(), "");
  // The last datagrams in flight have arrived once the count stands still.
  Arrivals got = arrivals(net);
  for (Arrivals last{}; got.permitted != last.permitted;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    last = got;
    got = arrivals(net);
  }
  const uint64_t sent = sender.pairs();
  EXPECT_EQ(got.denied, 0u) << "of " << sent << " denied datagrams\n" << host.errors();
  // The permitted ones went on all along (the priming one aside); some may
  // drop on a loaded machine.
  EXPECT_GT(got.permitted - 1, sent * 9 / 10) << "of " << sent << "\n" << host.errors();
  EXPECT_LE(got.permitted - 1, sent);
  EXPECT_TRUE(holdsLine(bothFamilies(net.router().name()), "--dport 4405")) << host.errors();
  EXPECT_EQ(slurp(host.tracePath()).find("starting the tables afresh"), std::string::npos)
      << host.errors();
  ASSERT_FALSE(host.settledStatus().is_null()) << host.errors();
  EXPECT_EQ(host.stop(), 0) << host.errors();
  const std::vector<std::string> after = byChain(shapeOf(net.router().name()));

  // A clean start of the last file in a namespace of its own.
  TestNetns fresh;
  StateFileHost clean(fresh.name(), host.state(), "Acl/0");
  ASSERT_FALSE(clean.settledStatus().is_null()) << clean.errors();
  EXPECT_EQ(clean.stop(), 0) << clean.errors();
  EXPECT_EQ(after, byChain(shapeOf(fresh.name())));
}

}  // namespace
}  // namespace VantorTest

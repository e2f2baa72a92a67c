// Costs of the counter poll and of VRFs coming and going.
//
// BM_PollAgainstBareRead: a network namespace whose filter table holds a
// control-plane chain of N rules. In one run it measures, side by side,
//  - the floor: one bare IPT_SO_GET_INFO + IPT_SO_GET_ENTRIES read of the
//    table into a buffer kept between reads, and a walk summing every
//    entry's packet count (written here, independent of the reader);
//  - one poll of a counter poller whose record holds the chain's N rules,
//    when no counter moved since the poll before (the poll writes nothing);
//  - one poll when every one of the N counters rose since the poll before
//    (one datagram to each rule's port over the namespace's loopback, sent
//    outside the time taken): every rule's status and stored reading are
//    written;
//  - `iptables-legacy -L -v -x -n` of the table, run as a child process;
// and reports still / floor, moving / floor and list / still.
//
// BM_VrfsUpAndDown: N VRFs brought up (programmers with recording managers,
// records, plug-in tables, pollers with raw sockets) and down again on the
// agent's small switch; reports the cost per VRF and, measured in the same
// run, its ratio to the cost per VRF of 8 VRFs.
//
// Both need root (a namespace, raw sockets) and the legacy iptables tools;
// without them they report an error and are skipped.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
// After the C library's network headers, whose types it uses.
#include <linux/netfilter_ipv4/ip_tables.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KernelFloor.h"
#include "acl/AclTypeStatus.h"
#include "controlplane/AclCpCounterPollingSm.h"
#include "model/IpAclCpStatus.h"
#include "netns/NetnsCommand.h"
#include "netns/SocketAt.h"
#include "netns/UniqueFd.h"
#include "support/AgentFixture.h"
#include "zel/Clock.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kChain = "1cp-bench";

// INPUT jumping into a chain of `rules` rules, each on its own UDP port
// (1 to `rules`).
std::string chainText(int64_t rules) {
  std::string text = "*filter\n:INPUT DROP [0:0]\n:FORWARD DROP [0:0]\n:OUTPUT ACCEPT [0:0]\n:";
  text += std::string(kChain) + " - [0:0]\n-A INPUT -j " + kChain + "\n";
  for (int64_t i = 0; i < rules; ++i) {
    text += "-A " + std::string(kChain) + " -p udp -m udp --dport " + std::to_string(1 + i) +
            " -j ACCEPT\n";
  }
  return text + "COMMIT\n";
}

// The floor: the two requests and a walk over the entries.
uint64_t bareRead(int fd, std::vector<uint8_t>& buffer) {
  ipt_getinfo info{};
  std::strncpy(info.name, "filter", sizeof info.name - 1);
  socklen_t len = sizeof info;
  if (::getsockopt(fd, SOL_IP, IPT_SO_GET_INFO, &info, &len) != 0) return 0;
  const size_t total = sizeof(ipt_get_entries) + info.size;
  if (buffer.size() < total) buffer.resize(total);
  auto* entries = reinterpret_cast<ipt_get_entries*>(buffer.data());
  std::strncpy(entries->name, "filter", sizeof entries->name - 1);
  entries->size = info.size;
  len = static_cast<socklen_t>(total);
  if (::getsockopt(fd, SOL_IP, IPT_SO_GET_ENTRIES, entries, &len) != 0) return 0;
  uint64_t sum = 0;
  const auto* base = reinterpret_cast<const uint8_t*>(entries->entrytable);
  for (size_t at = 0; at + sizeof(ipt_entry) <= info.size;) {
    const auto* e = reinterpret_cast<const ipt_entry*>(base + at);
    sum += e->counters.pcnt;
    if (e->next_offset == 0) break;
    at += e->next_offset;
  }
  return sum;
}

// One datagram to each port from 1 to `ports` of the loopback: every rule's
// counter rises by one.
bool raiseEveryCounter(int fd, int64_t ports) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int64_t port = 1; port <= ports; ++port) {
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (::sendto(fd, "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
      return false;
    }
  }
  return true;
}

constexpr int kMovingPolls = 3;  // per round

template <class F>
double secondsPer(int times, F&& f) {
  const auto start = Clock::now();
  for (int i = 0; i < times; ++i) f();
  return std::chrono::duration<double>(Clock::now() - start).count() / times;
}

void BM_PollAgainstBareRead(benchmark::State& state) {
  const int64_t rules = state.range(0);
  const std::string list = VantorTest::systemTool("iptables-legacy");
  std::string why = VantorBench::kernelUnavailable();
  if (why.empty() && list.empty()) why = "needs iptables-legacy";
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const VantorTest::TestNetns ns;
  const std::string restore = VantorTest::systemTool("iptables-legacy-restore");
  if (!Mivo::NetnsCommand::run({restore}, chainText(rules), ns.name()).succeeded()) {
    state.SkipWithError("the table could not be loaded");
    return;
  }
  Mivo::UniqueFd fd(Mivo::socketAt(AF_INET, SOCK_RAW, IPPROTO_RAW, ns.name()));
  const L3::VrfName vrf("bench");
  auto record = Vantor::ipAclCpStatusFactory(vrf);
  record->baseLocIs(0);
  auto chain = record->chainStatusIs(Zel::Name(kChain), Zel::Name("acl"));
  for (int64_t i = 0; i < rules; ++i) {
    Vantor::IpAclCpData data{Acl::UniqueId(static_cast<uint64_t>(i + 1))};
    data.pktsIs(vrf, 0);
    chain->dataIs(static_cast<uint32_t>(i + 1), data);
  }
  auto typeStatus = Zel::make<Acl::AclTypeStatus>(Acl::AclType::ip);
  typeStatus->aclIs(Zel::Name("acl"));
  auto poller = Vantor::AclCpCounterPollingSm::AclCpCounterPollingSmIs(
      record, typeStatus, nullptr, nullptr, nullptr, Acl::AclType::ip, nullptr);
  poller->socketOpenIn(ns.name());

  Mivo::UniqueFd sender(Mivo::socketAt(AF_INET, SOCK_DGRAM, 0, ns.name()));
  std::vector<uint8_t> buffer;
  double bare = 0, still = 0, moving = 0, listed = 0;
  int rounds = 0;
  bool sent = true;
  for (auto _ : state) {
    bare += secondsPer(20, [&] { benchmark::DoNotOptimize(bareRead(fd.get(), buffer)); });
    poller->handleClock();  // the stored readings catch up with the table
    still += secondsPer(20, [&] { poller->handleClock(); });
    double took = 0;
    for (int i = 0; i < kMovingPolls; ++i) {
      sent = raiseEveryCounter(sender.get(), rules) && sent;
      took += secondsPer(1, [&] { poller->handleClock(); });
    }
    moving += took / kMovingPolls;
    listed += secondsPer(2, [&] {
      Mivo::NetnsCommand::run({list, "-L", "-v", "-x", "-n"}, "", ns.name());
    });
    ++rounds;
  }
  // Every rule gained one packet per moving poll, the last one included.
  const Acl::UniqueId last(static_cast<uint64_t>(rules));
  if (!sent || typeStatus->acl(Zel::Name("acl"))->ruleStatus(last).packetCount() !=
                   static_cast<uint64_t>(rounds * kMovingPolls)) {
    state.SkipWithError("the counters did not rise between polls");
    return;
  }
  state.counters["bare_us"] = 1e6 * bare / rounds;
  state.counters["still_us"] = 1e6 * still / rounds;
  state.counters["moving_us"] = 1e6 * moving / rounds;
  state.counters["list_us"] = 1e6 * listed / rounds;
  state.counters["still_over_bare"] = still / bare;
  state.counters["moving_over_bare"] = moving / bare;
  state.counters["list_over_still"] = listed / still;
}
BENCHMARK(BM_PollAgainstBareRead)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The agent's small switch with nothing applied.
class VrfSwitch : public VantorTest::AgentFixture {
 public:
  VrfSwitch() {
    agent_ = newAgent();
    start(agent_);
    trace.reset();  // kept traces would grow with every round
  }
  // Seconds per VRF to bring `n` VRFs up and down again.
  double upAndDown(int n) {
    std::vector<Zel::Ptr<Ip::VrfStatusLocal>> statuses;
    for (int i = 0; i < n; ++i) {
      auto s = vrfs->vrfIs(L3::VrfName("vrf" + std::to_string(i)));
      s->networkNamespaceIs(Mivo::NamespaceName(""));
      statuses.push_back(s);
    }
    const auto start = Clock::now();
    for (auto& s : statuses) s->stateIs(Ip::VrfState::up);
    for (auto& s : statuses) s->stateIs(Ip::VrfState::down);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    for (int i = 0; i < n; ++i) vrfs->vrfDel(L3::VrfName("vrf" + std::to_string(i)));
    managers.clear();
    return took / n;
  }
  void TestBody() override {}

 private:
  Zel::Ptr<Vantor::Agent> agent_;
};

void BM_VrfsUpAndDown(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  if (::geteuid() != 0) {
    state.SkipWithError("needs root for the pollers' raw sockets");
    return;
  }
  VrfSwitch sw;
  double floor = 0, perVrf = 0;
  for (auto _ : state) {
    floor += sw.upAndDown(8);
    perVrf += sw.upAndDown(n);
  }
  state.counters["per_vrf_us"] = 1e6 * perVrf / static_cast<double>(state.iterations());
  state.counters["per_vrf_over_8"] = perVrf / floor;
}
BENCHMARK(BM_VrfsUpAndDown)->Arg(8)->Arg(64)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

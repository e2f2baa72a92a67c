// Costs of the packet-filter programmer: a whole rebuild of a control-plane
// ACL and egress bindings with nothing applied (recording manager), one whole rebuild applied in a
// network namespace, and, as the floor, one restore of the same final rule
// set. Sizes: N rules in one control-plane ACL and N / 10 egress bindings,
// each bound to an ACL of its own.
//
// The start-up window: how long a new programmer's VRF stands between the
// start-up text (every table flushed, FORWARD accepting) and its first
// complete rule set, seen from the kernel (the filter table's shape polled
// from a thread), with the texts of the start-up handed to the tool in one
// run (as the programmer does) and, for comparison, in one run per text.
//
// The namespace benchmarks need root and the legacy iptables tools; without
// them they report an error and are skipped.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
// After the C library's network headers, whose types it uses.
#include <linux/netfilter_ipv4/ip_tables.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BenchNetns.h"
#include "aclutils/KernelIptablesManager.h"
#include "netns/NetnsCommand.h"
#include "netns/SocketAt.h"
#include "netns/UniqueFd.h"
#include "support/IptablesFixture.h"

namespace {

using VantorTest::IptablesFixture;

using VantorBench::BenchNetns;
using VantorBench::tool;

// One control-plane ACL of n rules, n / 10 egress bindings with an ACL each.
void configure(IptablesFixture& fx, int64_t n, const std::string& vrf) {
  fx.largeAclIs("cp", static_cast<uint32_t>(n));
  fx.cpAclIs("cp", 260);
  for (int64_t i = 0; i < n / 10; ++i) {
    const std::string acl = "egress" + std::to_string(i);
    const std::string intf = "Ethernet" + std::to_string(i + 1);
    fx.largeAclIs(acl, 5);
    fx.intfIs(intf, "et" + std::to_string(i + 1), vrf);
    fx.egressAclIs(intf, acl);
  }
}

// A whole rebuild (every text built, handed to a recording manager).
void BM_CompileRuleSet(benchmark::State& state) {
  IptablesFixture fx;
  configure(fx, state.range(0), "default");
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  for (auto _ : state) {
    programmer->doApplyAcl();
    fx.clearTexts();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompileRuleSet)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_RebuildInNamespace(benchmark::State& state) {
  BenchNetns ns;
  if (!ns.ok()) {
    state.SkipWithError("needs root, ip and a network namespace");
    return;
  }
  std::unique_ptr<IptablesFixture> fx = IptablesFixture::kernel(Acl::ip());
  fx->vrfNamespaceIs("bench", ns.name());
  configure(*fx, state.range(0), "bench");
  Zel::Ptr<Vantor::Iptables> programmer = fx->programmer("bench");
  for (auto _ : state) programmer->doApplyAcl();
  std::string why;
  if (!fx->kernelWritesOk(&why)) state.SkipWithError(why.c_str());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RebuildInNamespace)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The floor: the final rule set of a rebuild, saved and restored in one run.
void BM_SingleRestoreOfTheRuleSet(benchmark::State& state) {
  BenchNetns ns;
  const std::string save = tool("iptables-legacy-save");
  const std::string restore = tool("iptables-legacy-restore");
  if (!ns.ok() || save.empty() || restore.empty()) {
    state.SkipWithError("needs root, ip, the legacy iptables tools and a network namespace");
    return;
  }
  std::unique_ptr<IptablesFixture> fx = IptablesFixture::kernel(Acl::ip());
  fx->vrfNamespaceIs("bench", ns.name());
  configure(*fx, state.range(0), "bench");
  fx->programmer("bench");
  const Mivo::NetnsCommand::Result saved = Mivo::NetnsCommand::run({save}, "", ns.name());
  if (!saved.succeeded()) {
    state.SkipWithError("iptables-legacy-save failed");
    return;
  }
  for (auto _ : state) {
    const Mivo::NetnsCommand::Result r =
        Mivo::NetnsCommand::run({restore}, saved.output, ns.name());
    if (!r.succeeded()) state.SkipWithError(r.output.c_str());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SingleRestoreOfTheRuleSet)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A kernel manager that runs the tool once per text, as texts were written
// before they were handed over together.
class OneRunPerText : public AclUtils::KernelIptablesManager {
 public:
  using AclUtils::KernelIptablesManager::KernelIptablesManager;
  std::vector<Outcome> writeIptablesRulesBatch(const std::vector<std::string>& texts,
                                               const std::string& vrfName) override {
    return AclUtils::IptablesManager::writeIptablesRulesBatch(texts, vrfName);
  }
};

using Clock = std::chrono::steady_clock;

// The shape of the IPv4 filter table (size and entry count), or {0, 0}.
std::pair<unsigned, unsigned> filterShape(int fd) {
  ipt_getinfo info{};
  std::strncpy(info.name, "filter", sizeof info.name - 1);
  socklen_t len = sizeof info;
  if (::getsockopt(fd, SOL_IP, IPT_SO_GET_INFO, &info, &len) != 0) return {0, 0};
  return {info.size, info.num_entries};
}

// Polls the filter table of a namespace until stopped; keeps each change of
// its shape with the time it was first seen.
class ShapeWatch {
 public:
  explicit ShapeWatch(const std::string& ns)
      : fd_(Mivo::socketAt(AF_INET, SOCK_RAW, IPPROTO_RAW, ns)) {
    initial_ = filterShape(fd_.get());
    thread_ = std::thread([this] {
      std::pair<unsigned, unsigned> last = initial_;
      while (!stop_.load(std::memory_order_relaxed)) {
        const auto shape = filterShape(fd_.get());
        if (shape != last) {
          changes_.push_back({Clock::now(), shape});
          last = shape;
        }
      }
    });
  }
  ~ShapeWatch() { stopNow(); }
  void stopNow() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // From the first change to the first time the table had the final shape.
  double windowMs() const {
    if (changes_.empty()) return -1;
    const auto final = changes_.back().second;
    for (const auto& [when, shape] : changes_) {
      if (shape == final) {
        return std::chrono::duration<double, std::milli>(when - changes_.front().first).count();
      }
    }
    return -1;
  }
  size_t changes() const { return changes_.size(); }

 private:
  Mivo::UniqueFd fd_;
  std::pair<unsigned, unsigned> initial_;
  std::atomic<bool> stop_{false};
  std::vector<std::pair<Clock::time_point, std::pair<unsigned, unsigned>>> changes_;
  std::thread thread_;
};

// Arg 0: one run per text (the former hand-over); 1: the programmer's batch.
void BM_StartUpWindow(benchmark::State& state) {
  const bool batched = state.range(0) != 0;
  std::vector<double> windows;
  for (auto _ : state) {
    BenchNetns ns;
    if (!ns.ok()) {
      state.SkipWithError("needs root, ip and a network namespace");
      return;
    }
    std::unique_ptr<IptablesFixture> fx = IptablesFixture::kernel(Acl::ip());
    fx->vrfNamespaceIs("bench", ns.name());
    configure(*fx, 100, "bench");
    fx->serviceIs("bench", "ssh", 6, 22, 0, "cp");
    if (!batched) {
      AclUtils::iptablesManagerFactoryIs([&ns](int aclType) -> Zel::Ptr<AclUtils::IptablesManager> {
        return Zel::make<OneRunPerText>(aclType, [&ns](const std::string&) { return ns.name(); });
      });
    }
    ShapeWatch watch(ns.name());
    fx->programmer("bench");
    watch.stopNow();
    windows.push_back(watch.windowMs());
    fx.reset();
  }
  std::sort(windows.begin(), windows.end());
  state.counters["window_ms_median"] = windows[windows.size() / 2];
  state.counters["window_ms_max"] = windows.back();
}
BENCHMARK(BM_StartUpWindow)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

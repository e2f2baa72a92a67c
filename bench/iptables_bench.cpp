// Costs of the packet-filter programmer.
//
// Against the recording manager (nothing applied): a whole rebuild of a
// control-plane ACL of N rules and N / 10 egress bindings; and the egress
// compilation as VRFs and interfaces grow (cost per rule, as ratios).
//
// In network namespaces made for them, with the restore processes' time
// included: the first apply (a new programmer's start-up into a fresh
// namespace) and the rebuild in a populated one, of one control-plane ACL
// or one egress ACL, each beside its floor: one iptables-legacy-restore
// --noflush of the same final rule set into a fresh namespace, measured in
// the same run. Medians of seven; N is the kernel's rule count.
//
// The start-up window: how long a new programmer's VRF stands between the
// start-up text (every table flushed, FORWARD accepting) and its first
// complete rule set, seen from the kernel (the filter table's shape polled
// from a thread), with the texts of the start-up handed to the tool in one
// run (as the programmer does) and, for comparison, in one run per text.
//
// The start of one restore: a run of the restore tool that does nothing
// (--version) through Mivo::NetnsCommand, in a process as large as the host
// (27 MB touched), against a bare posix_spawn of the same tool with the same
// input and output (the floor), and a fork-and-exec start as NetnsCommand
// used to make it (fork_ms, fork_ratio), interleaved in the same run.
//
// The namespace benchmarks need root and the legacy iptables tools; without
// them they report an error and are skipped.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

#include "KernelFloor.h"
#include "aclutils/KernelIptablesManager.h"
#include "netns/NetnsCommand.h"
#include "netns/SocketAt.h"
#include "netns/UniqueFd.h"
#include "support/IptablesFixture.h"
#include "support/NetnsHarness.h"

namespace {

using VantorTest::IptablesFixture;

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

// What the apply benchmarks program: kind 0, one control-plane ACL of n
// rules; kind 1, one egress ACL of n rules bound to one interface.
void configureKind(IptablesFixture& fx, int64_t kind, int64_t n, const std::string& vrf) {
  if (kind == 0) {
    fx.largeAclIs("cp", static_cast<uint32_t>(n));
    fx.cpAclIs("cp", 260);
    return;
  }
  fx.largeAclIs("egress", static_cast<uint32_t>(n));
  fx.intfIs("Ethernet1", "et1", vrf);
  fx.egressAclIs("Ethernet1", "egress");
}

// One VRF's programmer in a namespace of its own, with its kernel managers.
struct KernelVrf {
  explicit KernelVrf(int64_t kind, int64_t n) : fx(IptablesFixture::kernel(Acl::ip())) {
    fx->vrfNamespaceIs("bench", ns.name());
    configureKind(*fx, kind, n, "bench");
  }
  VantorTest::TestNetns ns;
  std::unique_ptr<IptablesFixture> fx;
};

// The floor of one final rule set: saved from `ns`, restored into a fresh
// namespace. Fails the benchmark when the restore fails.
double floorOf(benchmark::State& state, const std::string& ns, size_t* kernelRules) {
  const std::string saved = VantorBench::savedRuleSet(ns, VantorTest::IpFamily::ipv4);
  *kernelRules = VantorBench::ruleCount(saved);
  VantorTest::TestNetns fresh;
  const double ms = VantorBench::restoreMs(fresh.name(), VantorTest::IpFamily::ipv4, saved);
  if (ms < 0) state.SkipWithError("the floor's restore failed");
  return ms;
}

// The first apply: a new programmer's start-up into a fresh namespace (its
// start-up text and first rule set, the restore processes' time included).
void BM_FirstApply(benchmark::State& state) {
  if (const std::string why = VantorBench::kernelUnavailable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  std::vector<double> project, floor;
  size_t kernelRules = 0;
  for (auto _ : state) {
    KernelVrf vrf(state.range(0), state.range(1));
    const auto start = VantorBench::Clock::now();
    vrf.fx->programmer("bench");
    const double ms = VantorBench::msSince(start);
    state.SetIterationTime(ms / 1000);
    project.push_back(ms);
    std::string why;
    if (!vrf.fx->kernelWritesOk(&why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    floor.push_back(floorOf(state, vrf.ns.name(), &kernelRules));
  }
  VantorBench::reportAgainstFloor(state, project, floor, kernelRules);
}
BENCHMARK(BM_FirstApply)
    ->ArgNames({"egress", "rules"})
    ->ArgsProduct({{0, 1}, {100, 1000, 10000}})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The rebuild in a populated namespace: the same rule set applied again on
// top of itself (a new generation of chains, the old one removed).
void BM_Rebuild(benchmark::State& state) {
  if (const std::string why = VantorBench::kernelUnavailable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  KernelVrf vrf(state.range(0), state.range(1));
  Zel::Ptr<Vantor::Iptables> programmer = vrf.fx->programmer("bench");
  std::vector<double> project, floor;
  size_t kernelRules = 0;
  for (auto _ : state) {
    const auto start = VantorBench::Clock::now();
    programmer->doApplyAcl();
    const double ms = VantorBench::msSince(start);
    state.SetIterationTime(ms / 1000);
    project.push_back(ms);
    floor.push_back(floorOf(state, vrf.ns.name(), &kernelRules));
  }
  std::string why;
  if (!vrf.fx->kernelWritesOk(&why)) state.SkipWithError(why.c_str());
  VantorBench::reportAgainstFloor(state, project, floor, kernelRules);
}
BENCHMARK(BM_Rebuild)
    ->ArgNames({"egress", "rules"})
    ->ArgsProduct({{0, 1}, {100, 1000, 10000}})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Egress compilation over the switch: `intfs` interfaces spread over `vrfs`
// VRFs, each bound to an ACL of ten rules of its own; every VRF's programmer
// rebuilds (recording managers). The cost per compiled rule should not grow
// with the VRFs or the interfaces: the ratios compare each shape with one
// VRF of ten interfaces, measured in the same run.
double egressNsPerRule(int vrfs, int intfs) {
  IptablesFixture fx;
  constexpr uint32_t kRules = 10;
  for (int i = 0; i < intfs; ++i) {
    const std::string acl = "egress" + std::to_string(i);
    const std::string intf = "Ethernet" + std::to_string(i + 1);
    fx.largeAclIs(acl, kRules);
    fx.intfIs(intf, "et" + std::to_string(i + 1), "vrf" + std::to_string(i % vrfs));
    fx.egressAclIs(intf, acl);
  }
  // The agent's VRF watcher lists each VRF's interfaces, as in the switch.
  fx.vrfWatcherIs();
  std::vector<Zel::Ptr<Vantor::Iptables>> programmers;
  for (int v = 0; v < vrfs; ++v) programmers.push_back(fx.programmer("vrf" + std::to_string(v)));
  std::vector<double> runs;
  for (int r = 0; r < 9; ++r) {
    const auto start = VantorBench::Clock::now();
    for (const auto& programmer : programmers) programmer->doApplyAcl();
    runs.push_back(VantorBench::msSince(start));
    fx.clearTexts();
  }
  return VantorBench::median(runs) * 1e6 / (static_cast<double>(intfs) * kRules);
}

void BM_EgressCompileScaling(benchmark::State& state) {
  double floor = 0, vrfs64 = 0, intfs1000 = 0;
  for (auto _ : state) {
    floor = egressNsPerRule(1, 10);
    intfs1000 = egressNsPerRule(1, 1000);
    vrfs64 = egressNsPerRule(64, 1000);
  }
  state.counters["ns_per_rule_1vrf_10intf"] = floor;
  state.counters["ratio_1vrf_1000intf"] = intfs1000 / floor;
  state.counters["ratio_64vrf_1000intf"] = vrfs64 / floor;
}
BENCHMARK(BM_EgressCompileScaling)->Iterations(1)->Unit(benchmark::kMillisecond);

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
  if (const std::string why = VantorBench::kernelUnavailable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    VantorTest::TestNetns ns;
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

// One run of argv with an empty memory file as its input and a pipe as its
// output, read to its end, and waited for; `spawn` starts it (posix_spawn
// or fork) given the input and output descriptors.
template <class Start>
double bareRunMs(Start start) {
  const Clock::time_point begin = Clock::now();
  Mivo::UniqueFd in(::memfd_create("bench-input", MFD_CLOEXEC));
  int fds[2];
  if (!in.valid() || ::pipe2(fds, O_CLOEXEC) != 0) return -1;
  Mivo::UniqueFd out(fds[0]);
  Mivo::UniqueFd outWrite(fds[1]);
  const pid_t pid = start(in.get(), outWrite.get());
  outWrite.reset();
  char buf[4096];
  while (::read(out.get(), buf, sizeof buf) > 0) {
  }
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || status != 0) return -1;
  return VantorBench::msSince(begin);
}

pid_t posixSpawn(char* const* argv, int in, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, out, 2);
  pid_t pid = -1;
  const int err = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -1;
}

// The start NetnsCommand made before: a fork of the whole process.
pid_t forkStart(char* const* argv, int in, int out) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setpgid(0, 0);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
  ::execv(argv[0], argv);
  ::_exit(127);
}

void BM_RestoreStart(benchmark::State& state) {
  if (const std::string why = VantorBench::kernelUnavailable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  // As large as the host: what a fork copies the page tables of.
  std::vector<char> ballast(27u << 20, 1);
  benchmark::DoNotOptimize(ballast.data());
  const std::string tool = VantorTest::systemTool("iptables-legacy-restore");
  std::string toolCopy = tool, version = "--version";
  char* argv[] = {toolCopy.data(), version.data(), nullptr};
  std::vector<double> project, floor, forked;
  for (auto _ : state) {
    const Clock::time_point begin = Clock::now();
    const bool ran = Mivo::NetnsCommand::runIn(-1, {tool, "--version"}, "").succeeded();
    const double ms = VantorBench::msSince(begin);
    const double spawned = bareRunMs([&](int in, int out) { return posixSpawn(argv, in, out); });
    const double viaFork = bareRunMs([&](int in, int out) { return forkStart(argv, in, out); });
    if (!ran || spawned < 0 || viaFork < 0) {
      state.SkipWithError("a run of the tool failed");
      return;
    }
    project.push_back(ms);
    floor.push_back(spawned);
    forked.push_back(viaFork);
  }
  VantorBench::reportAgainstFloor(state, project, floor);
  state.counters["fork_ms"] = VantorBench::median(forked);
  state.counters["fork_ratio"] = VantorBench::median(forked) / VantorBench::median(floor);
}
BENCHMARK(BM_RestoreStart)->Iterations(128)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

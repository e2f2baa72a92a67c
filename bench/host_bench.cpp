// vantor-host as a user meets it, against floors measured in the same run.
//
// End to end: from a state file to its rules present in the kernel (the
// host started in a namespace made for it, with every other VRF in a
// namespace of its own, run to its exit after start-up), for 1 and 64 VRFs
// of 64 egress-bound interfaces each and 10,000 rules in all, with the
// interfaces' kernel devices absent and present. Every bound interface gets
// a packet-access device, and with its kernel device present it reads its
// VRF's one packet socket, whose close waits for a kernel grace period: the
// host's exit closes them all. The floor: the final rule sets, saved, restored into
// fresh namespaces with one iptables-legacy-restore
// (ip6tables-legacy-restore) --noflush per namespace and family, and nothing
// else (no start of the host, no exit).
//
// The floor's restores start the cheapest way, as a shell would: a fork of
// the benchmark (a small process) that enters the namespace and executes the
// restore tool with the saved text as its standard input, from a file
// written before the clock starts.
//
// A VRF going down: a running host with a VRF of 64 logged interfaces whose
// devices are present is reloaded (SIGHUP) with that VRF down and its
// interfaces' bindings gone, so their 64 devices go, and asked for
// its status (SIGUSR1) at once; the status comes once the reload has
// returned to the loop. The floor: the status alone from the same host.
// reload_ms is the difference, the time the reload keeps the loop.
//
// Measured on the development machine (RelWithDebInfo, 15 cores shared with
// other builds, load about 10; medians of three runs of three iterations):
// 64 VRFs with the devices absent 2.4 times the floor (793 ms against
// 337 ms), present 2.2 times (742 ms against 343 ms). The devices of a VRF
// share one packet socket, so being present costs 64 sockets, not 4,096:
// about as much as their absence. What remains above the floor is the host's
// own start, the parse of the state file and a process start per restore.
// The VRF going down keeps the loop about 190 ms, the re-parse of the whole
// state file included; of it, the devices' part is their one socket handed
// to the closer.
//
// The lab switch's start-up: a dry run of examples/lab.json to its exit,
// beside the start of a program that does nothing (/bin/true). That floor
// is only the cost of starting a process: what the host does (loading the
// state file, building and writing the texts) has no floor here, and the
// benchmark's label says so.
//
// The kernel benchmark needs root and the legacy iptables tools; without
// them it reports an error and is skipped.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "KernelFloor.h"
#include "RunningHost.h"
#include "netns/NetnsPath.h"
#include "support/HostProcess.h"
#include "support/NetnsHarness.h"

namespace {

using nlohmann::json;
using VantorTest::IpFamily;
using VantorTest::TestNetns;

constexpr int kIntfsPerVrf = 64;
constexpr int kRules = 10000;

std::string vrfName(int v) { return v == 0 ? "default" : "vrf" + std::to_string(v); }
std::string deviceName(int v, int i) {
  return "et" + std::to_string(v + 1) + "_" + std::to_string(i + 1);
}

// `vrfs` VRFs (the first the default one) with kIntfsPerVrf interfaces each,
// all of a VRF's interfaces bound out to the VRF's egress ACL; the ACLs
// share kRules rules between them.
json switchOf(int vrfs, const std::vector<std::unique_ptr<TestNetns>>& namespaces,
              const char* lastVrfState = "up") {
  json intfs = json::object(), ipStatus = json::object(), vrfStatus = json::object();
  json acls = json::object(), out = json::object();
  uint32_t address = 0x0a000000;
  for (int v = 0; v < vrfs; ++v) {
    const std::string acl = "egress" + std::to_string(v);
    if (v > 0) {
      vrfStatus[vrfName(v)] = {{"state", v == vrfs - 1 ? lastVrfState : "up"},
                               {"networkNamespace", namespaces[v]->name()}};
    }
    json rules = json::object();
    for (int r = 0; r < kRules / vrfs; ++r, ++address) {
      const std::string source =
          std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
          std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
      rules[std::to_string(10 * (r + 1))] = {{"action", r % 2 ? "deny" : "permit"},
                                             {"source", source}};
    }
    acls[acl] = {{"rules", rules}};
    for (int i = 0; i < kIntfsPerVrf; ++i) {
      const std::string intf = "Ethernet" + std::to_string(v + 1) + "/" + std::to_string(i + 1);
      intfs[intf] = {{"deviceName", deviceName(v, i)}};
      ipStatus[intf] = vrfName(v);
      // A VRF that is down takes its interfaces' bindings with it.
      if (v != vrfs - 1 || std::string(lastVrfState) == "up") out[intf] = acl;
    }
  }
  return {{"interface/status/all", intfs},
          {"cell/1/ip/vrf/status/local", vrfStatus},
          {"ip/status", ipStatus},
          {"acl/config", {{"cpAclMode", "perVrf"}, {"ip", {{"acls", acls}}}}},
          {"acl/intf/config/all", {{"ip", {{"out", out}}}}}};
}

std::vector<std::unique_ptr<TestNetns>> namespacesFor(int vrfs) {
  std::vector<std::unique_ptr<TestNetns>> namespaces;
  for (int v = 0; v < vrfs; ++v) namespaces.push_back(std::make_unique<TestNetns>());
  return namespaces;
}

// The interfaces' kernel devices, each VRF's in its namespace; false when
// they cannot be made.
bool devicesAdded(const std::vector<std::unique_ptr<TestNetns>>& namespaces,
                  const VantorTest::TempDir& dir) {
  for (size_t v = 0; v < namespaces.size(); ++v) {
    std::string batch;
    for (int i = 0; i < kIntfsPerVrf; ++i) {
      batch += "link add " + deviceName(static_cast<int>(v), i) + " type ifb\n";
    }
    const std::string path = dir.file("devices.batch");
    VantorTest::writeFile(path, batch);
    const VantorTest::RunResult r = VantorTest::runIn(
        "", {VantorTest::systemTool("ip"), "-n", namespaces[v]->name(), "-batch", path});
    if (r.exitStatus != 0) return false;
  }
  return true;
}

// One restore --noflush of `saved` into the namespace, started directly; the
// milliseconds, or -1 when it failed.
double directRestoreMs(const std::string& ns, IpFamily family, const std::string& saved,
                       const VantorTest::TempDir& dir) {
  const std::string input = dir.file("saved.rules");
  VantorTest::writeFile(input, saved);
  const std::string tool = VantorTest::systemTool(VantorBench::restoreTool(family));
  const std::string nsPath = Mivo::NetnsPath::path(ns);
  const auto start = VantorBench::Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int nsFd = ::open(nsPath.c_str(), O_RDONLY | O_CLOEXEC);
    const int in = ::open(input.c_str(), O_RDONLY);
    const int null = ::open("/dev/null", O_WRONLY);
    if (nsFd < 0 || in < 0 || null < 0 || ::setns(nsFd, CLONE_NEWNET) != 0 || ::dup2(in, 0) < 0 ||
        ::dup2(null, 1) < 0) {
      ::_exit(127);
    }
    ::execl(tool.c_str(), tool.c_str(), "--noflush", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  const double ms = VantorBench::msSince(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// One run of vantor-host in the namespace to its exit, timed into `times`
// and as the iteration's time; false, with the benchmark failed, when the
// host failed.
bool timedHostRun(benchmark::State& state, const std::string& ns, std::vector<std::string> args,
                  std::vector<double>& times) {
  args.insert(args.begin(), VANTOR_HOST_PATH);
  const auto start = VantorBench::Clock::now();
  const VantorTest::RunResult run = VantorTest::runIn(ns, args);
  const double ms = VantorBench::msSince(start);
  if (run.exitStatus != 0) {
    state.SkipWithError(("vantor-host failed: " + run.err).c_str());
    return false;
  }
  state.SetIterationTime(ms / 1000);
  times.push_back(ms);
  return true;
}

void BM_HostEndToEnd(benchmark::State& state) {
  if (const std::string why = VantorBench::kernelUnavailable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const int vrfs = static_cast<int>(state.range(0));
  const bool devices = state.range(1) != 0;
  VantorTest::TempDir dir;
  std::vector<double> project, floor;
  size_t kernelRules = 0;
  for (auto _ : state) {
    const std::vector<std::unique_ptr<TestNetns>> namespaces = namespacesFor(vrfs);
    if (devices && !devicesAdded(namespaces, dir)) {
      state.SkipWithError("cannot add the interfaces' kernel devices");
      return;
    }
    const std::string statePath = dir.file("state.json");
    VantorTest::writeFile(statePath, switchOf(vrfs, namespaces).dump());
    if (!timedHostRun(state, namespaces[0]->name(), {"--state", statePath, "--run-for", "0"},
                      project)) {
      return;
    }
    // The floor: one restore per namespace and family of what the host left.
    const std::vector<std::unique_ptr<TestNetns>> fresh = namespacesFor(vrfs);
    double floorMs = 0;
    kernelRules = 0;
    for (int v = 0; v < vrfs; ++v) {
      for (const IpFamily family : {IpFamily::ipv4, IpFamily::ipv6}) {
        const std::string saved = VantorBench::savedRuleSet(namespaces[v]->name(), family);
        kernelRules += VantorBench::ruleCount(saved);
        const double restore = directRestoreMs(fresh[v]->name(), family, saved, dir);
        if (restore < 0) {
          state.SkipWithError("the floor's restore failed");
          return;
        }
        floorMs += restore;
      }
    }
    floor.push_back(floorMs);
  }
  VantorBench::reportAgainstFloor(state, project, floor, kernelRules);
  state.SetLabel("floor: the final restores, started directly");
}
BENCHMARK(BM_HostEndToEnd)
    ->ArgNames({"vrfs", "devices"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_HostVrfDown(benchmark::State& state) {
  if (const std::string why = VantorBench::kernelUnavailable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  constexpr int kVrfs = 2;
  VantorTest::TempDir dir;
  const std::vector<std::unique_ptr<TestNetns>> namespaces = namespacesFor(kVrfs);
  if (!devicesAdded(namespaces, dir)) {
    state.SkipWithError("cannot add the interfaces' kernel devices");
    return;
  }
  const std::string statePath = dir.file("state.json");
  const std::string up = switchOf(kVrfs, namespaces).dump();
  const std::string down = switchOf(kVrfs, namespaces, "down").dump();
  VantorTest::writeFile(statePath, up);
  const VantorBench::RunningHost host(namespaces[0]->name(), statePath, dir);
  // Started once its first status comes.
  if (!host.ready() || host.statusAfter({SIGUSR1}) < 0) {
    state.SkipWithError("vantor-host wrote no status");
    return;
  }
  std::vector<double> project, floor, reload;
  for (auto _ : state) {
    const double statusMs = host.statusAfter({SIGUSR1});
    VantorTest::writeFile(statePath, down);
    const double downMs = host.statusAfter({SIGHUP, SIGUSR1});
    VantorTest::writeFile(statePath, up);
    if (statusMs < 0 || downMs < 0 || host.statusAfter({SIGHUP, SIGUSR1}) < 0) {
      state.SkipWithError("vantor-host wrote no status");
      return;
    }
    state.SetIterationTime(downMs / 1000);
    project.push_back(downMs);
    floor.push_back(statusMs);
    reload.push_back(downMs - statusMs);
  }
  VantorBench::reportAgainstFloor(state, project, floor);
  state.counters["reload_ms"] = VantorBench::median(reload);
  state.SetLabel("the VRF-down figures include the re-parse of the whole state file");
}
BENCHMARK(BM_HostVrfDown)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// The lab switch's start-up: a dry run to its exit after start-up.
void BM_LabStartUp(benchmark::State& state) {
  const std::string trueTool = VantorTest::systemTool("true");
  std::vector<double> project, floor;
  for (auto _ : state) {
    if (!timedHostRun(state, "", {"--state", VANTOR_LAB_STATE, "--dry-run", "--run-for", "0"},
                      project)) {
      return;
    }
    const auto start = VantorBench::Clock::now();
    VantorTest::runIn("", {trueTool});
    floor.push_back(VantorBench::msSince(start));
  }
  VantorBench::reportAgainstFloor(state, project, floor);
  state.SetLabel("floor: /bin/true, a process start only; the start-up's own work has none");
}
BENCHMARK(BM_LabStartUp)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

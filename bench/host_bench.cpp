// vantor-host as a user meets it, against floors measured in the same run.
//
// End to end: from a state file to its rules present in the kernel (the
// host started in a namespace made for it, with every other VRF in a
// namespace of its own, run to its exit after start-up), for 1 and 64 VRFs
// of 64 egress-bound interfaces each and 10,000 rules in all. The floor:
// the final rule sets, saved, restored into fresh namespaces with one
// iptables-legacy-restore (ip6tables-legacy-restore) --noflush per
// namespace and family.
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

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "KernelFloor.h"
#include "support/HostProcess.h"
#include "support/NetnsHarness.h"

namespace {

using nlohmann::json;
using VantorTest::IpFamily;
using VantorTest::TestNetns;

constexpr int kIntfsPerVrf = 64;
constexpr int kRules = 10000;

std::string vrfName(int v) { return v == 0 ? "default" : "vrf" + std::to_string(v); }

// `vrfs` VRFs (the first the default one) with kIntfsPerVrf interfaces each,
// all of a VRF's interfaces bound out to the VRF's egress ACL; the ACLs
// share kRules rules between them.
json switchOf(int vrfs, const std::vector<std::unique_ptr<TestNetns>>& namespaces) {
  json intfs = json::object(), ipStatus = json::object(), vrfStatus = json::object();
  json acls = json::object(), out = json::object();
  uint32_t address = 0x0a000000;
  for (int v = 0; v < vrfs; ++v) {
    const std::string acl = "egress" + std::to_string(v);
    if (v > 0) {
      vrfStatus[vrfName(v)] = {{"state", "up"}, {"networkNamespace", namespaces[v]->name()}};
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
      intfs[intf] = {{"deviceName", "et" + std::to_string(v + 1) + "_" + std::to_string(i + 1)}};
      ipStatus[intf] = vrfName(v);
      out[intf] = acl;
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
  VantorTest::TempDir dir;
  std::vector<double> project, floor;
  size_t kernelRules = 0;
  for (auto _ : state) {
    const std::vector<std::unique_ptr<TestNetns>> namespaces = namespacesFor(vrfs);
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
        const double restore = VantorBench::restoreMs(fresh[v]->name(), family, saved);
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
}
BENCHMARK(BM_HostEndToEnd)
    ->ArgName("vrfs")
    ->Arg(1)
    ->Arg(64)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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

// A VRF coming back with a reload, against one start-up of that VRF alone,
// both in the same running host (vantor-host in a namespace made for it,
// the VRF in one of its own).
//
// The VRF has 64 interfaces, each bound out to one egress ACL of 5,000
// rules. It goes down with a reload that also takes its bindings away; the
// reload that brings it back up gives them back, so that besides the VRF's
// start-up every binding notifies. The floor: the VRF brought back up by a
// reload that finds its bindings kept, which is only the VRF's start-up.
// Each is timed from the reload's signal to the status file asked for right
// after it (SIGHUP, SIGUSR1), which comes once the reload has returned to
// the loop. Medians of nine.
//
// Measured on the development machine (RelWithDebInfo, shared with other
// builds, load about 10; medians of nine, three runs): 167-171 ms against
// 153-164 ms, 1.04-1.10 times the floor. Before a reload was one change
// batch, every binding rebuilt the VRF: 1,722 ms against 120 ms (14.4).
//
// Needs root and the legacy iptables tools; without them it reports an
// error and is skipped.

#include <benchmark/benchmark.h>
#include <signal.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "KernelFloor.h"
#include "RunningHost.h"
#include "support/NetnsHarness.h"

namespace {

using nlohmann::json;

constexpr int kIntfs = 64;
constexpr int kRules = 5000;

// The VRF "back" in `ns`, in `vrfState`, with its interfaces bound or not.
json switchWith(const std::string& ns, const char* vrfState, bool bound) {
  json intfs = json::object(), ipStatus = json::object(), out = json::object();
  json rules = json::object();
  for (int r = 0; r < kRules; ++r) {
    const std::string source = "10." + std::to_string((r >> 16) & 255) + "." +
                               std::to_string((r >> 8) & 255) + "." + std::to_string(r & 255);
    rules[std::to_string(10 * (r + 1))] = {{"action", r % 2 ? "deny" : "permit"},
                                           {"source", source}};
  }
  for (int i = 0; i < kIntfs; ++i) {
    const std::string intf = "Ethernet1/" + std::to_string(i + 1);
    intfs[intf] = {{"deviceName", "et1_" + std::to_string(i + 1)}};
    ipStatus[intf] = "back";
    if (bound) out[intf] = "egress";
  }
  return {
      {"interface/status/all", intfs},
      {"cell/1/ip/vrf/status/local", {{"back", {{"state", vrfState}, {"networkNamespace", ns}}}}},
      {"ip/status", ipStatus},
      {"acl/config",
       {{"cpAclMode", "perVrf"}, {"ip", {{"acls", {{"egress", {{"rules", rules}}}}}}}}},
      {"acl/intf/config/all", {{"ip", {{"out", out}}}}}};
}

void BM_VrfComesBack(benchmark::State& state) {
  if (const std::string why = VantorBench::kernelUnavailable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  VantorTest::TempDir dir;
  VantorTest::TestNetns agentNs, vrfNs;
  const std::string statePath = dir.file("state.json");
  const std::string up = switchWith(vrfNs.name(), "up", true).dump();
  const std::string downUnbound = switchWith(vrfNs.name(), "down", false).dump();
  const std::string downBound = switchWith(vrfNs.name(), "down", true).dump();
  VantorTest::writeFile(statePath, up);
  const VantorBench::RunningHost host(agentNs.name(), statePath, dir);
  if (!host.ready() || host.statusAfter({SIGUSR1}) < 0) {
    state.SkipWithError("vantor-host wrote no status");
    return;
  }
  // A reload to `text`: its milliseconds, or -1.
  const auto reloadTo = [&](const std::string& text) {
    VantorTest::writeFile(statePath, text);
    return host.statusAfter({SIGHUP, SIGUSR1});
  };
  std::vector<double> project, floor;
  for (auto _ : state) {
    const double down = reloadTo(downUnbound);
    const double back = reloadTo(up);
    const double downKept = reloadTo(downBound);
    const double startUp = reloadTo(up);
    if (down < 0 || back < 0 || downKept < 0 || startUp < 0) {
      state.SkipWithError("vantor-host wrote no status");
      return;
    }
    state.SetIterationTime(back / 1000);
    project.push_back(back);
    floor.push_back(startUp);
  }
  VantorBench::reportAgainstFloor(state, project, floor);
  state.SetLabel("floor: the VRF's start-up alone (its bindings kept)");
}
BENCHMARK(BM_VrfComesBack)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

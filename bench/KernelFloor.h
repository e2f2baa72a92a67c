#pragma once
// What the kernel benchmarks share: the floor of an apply (one
// iptables-legacy-restore --noflush of a rule set into a fresh namespace),
// the rule count of a namespace as the kernel holds it, wall-clock timing
// (restore processes included, since the caller waits for them) and medians.
//
// Every namespace is made for the benchmark (support/NetnsHarness.h) and
// removed when it goes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "netns/NetnsCommand.h"
#include "support/NetnsHarness.h"

namespace VantorBench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Medians of the project's runs and of their floors, and their ratio, as
// counters; with a rule count, that too (the kernel's, of the final rule
// set), which is also the benchmark's N.
inline void reportAgainstFloor(benchmark::State& state, const std::vector<double>& project,
                               const std::vector<double>& floor, size_t kernelRules = 0) {
  const double p = median(project);
  const double f = median(floor);
  state.counters["project_ms"] = p;
  state.counters["floor_ms"] = f;
  state.counters["ratio"] = f > 0 ? p / f : 0;
  if (kernelRules == 0) return;
  state.counters["kernel_rules"] = static_cast<double>(kernelRules);
  state.SetComplexityN(static_cast<int64_t>(kernelRules));
}

// Why the kernel benchmarks cannot run here, or "".
inline std::string kernelUnavailable() {
  if (::geteuid() != 0) return "needs root";
  for (const char* tool : {"ip", "iptables-legacy-save", "iptables-legacy-restore",
                           "ip6tables-legacy-save", "ip6tables-legacy-restore"}) {
    if (VantorTest::systemTool(tool).empty()) return std::string("needs ") + tool;
  }
  return "";
}

inline const char* saveTool(VantorTest::IpFamily family) {
  return family == VantorTest::IpFamily::ipv4 ? "iptables-legacy-save" : "ip6tables-legacy-save";
}
inline const char* restoreTool(VantorTest::IpFamily family) {
  return family == VantorTest::IpFamily::ipv4 ? "iptables-legacy-restore"
                                              : "ip6tables-legacy-restore";
}

// Every table of one family of a namespace, as the save tool writes it.
inline std::string savedRuleSet(const std::string& ns, VantorTest::IpFamily family) {
  return VantorTest::runIn(ns, {VantorTest::systemTool(saveTool(family))}).out;
}

// The rules of a saved rule set (its "-A" lines, every table).
inline size_t ruleCount(const std::string& saved) {
  size_t rules = 0;
  for (size_t at = 0; at < saved.size();) {
    if (saved.compare(at, 3, "-A ") == 0) ++rules;
    const size_t end = saved.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return rules;
}

// The floor: the milliseconds of one restore --noflush of `saved` into the
// namespace (a fresh one, by the caller's choice); -1 when it failed.
inline double restoreMs(const std::string& ns, VantorTest::IpFamily family,
                        const std::string& saved) {
  const Clock::time_point start = Clock::now();
  const Mivo::NetnsCommand::Result r = Mivo::NetnsCommand::run(
      {VantorTest::systemTool(restoreTool(family)), "--noflush"}, saved, ns);
  const double ms = msSince(start);
  return r.succeeded() ? ms : -1;
}

}  // namespace VantorBench

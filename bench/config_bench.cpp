// Costs of the ACL configuration state machines on a large switch, with
// recording managers (nothing applied): the agent's start-up over N ACLs of
// five rules and 4N Ethernet ports, each ACL bound as control-plane ACL to
// one port and every tenth also egress to another, in the VRFs default and
// red; and one rule edit of a control-plane ACL on that switch (its status
// written, both VRFs' rule sets compiled, their restore texts recorded),
// with traces off, as the host runs by default, and with the fixture
// capturing every level of them.
//
// Floors, measured in the same run: the start-up's is the making of the
// switch it starts over ("setupMs": the same entities written once, which
// the start-up must at least read); the edit's is the same edit on a switch
// with no agent ("bareEditMs": the model writes alone). "overFloor" is each
// figure over its floor.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "acl/AclSubConfig.h"
#include "interface/AllIntfStatusDir.h"
#include "support/AgentFixture.h"
#include "support/AllocationCounter.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class LargeSwitch : public VantorTest::AgentFixture {
 public:
  explicit LargeSwitch(int64_t acls) {
    auto intfs =
        Zel::ptr_cast<Interface::AllIntfStatusDir>(store->getEntity("interface/status/all"));
    auto cp = config->cpConfig(Acl::ip());
    auto egress = intfConfig->config(Acl::ip())->intfIs(Acl::out());
    for (int64_t i = 0; i < 4 * acls; ++i) {
      intfs->intfStatusIs(port(i))->deviceNameIs(Zel::String8("et" + std::to_string(i + 1)));
    }
    for (int64_t i = 0; i < acls; ++i) {
      const Zel::Name name("acl" + std::to_string(i));
      ruleEdit(name, 5);
      cp->cpAclIs(port(i), name);
      if (i % 10 == 0) egress->intfIs(port(acls + i), name);
    }
    vrfs->vrfIs(L3::VrfName("red"))->stateIs(Ip::VrfState::up);
  }

  // A new version of the ACL with `rules` rules.
  void ruleEdit(const Zel::Name& name, uint32_t rules) {
    auto acl = config->config(Acl::ip())->aclIs(name, Acl::ip());
    auto sub = acl->subConfigIs(Acl::UniqueId(++version_));
    for (uint32_t r = 1; r <= rules; ++r) {
      sub->ruleBySequenceIs(r * 10, Acl::UniqueId(r));
      sub->ipRuleByIdIs(Acl::UniqueId(r), Acl::IpRuleConfig(Acl::permit(), false, Acl::IpFilter()));
    }
    acl->currCfgIs(sub);
  }
  void startAgent() {
    agent = newAgent();
    start(agent);
  }
  size_t texts() const { return writes().size(); }
  void tracesOff() { trace.reset(); }
  // Empties what the fixture captures (traces, recorded texts), which would
  // otherwise grow through the run and make each edit dearer than the last;
  // returns how many texts were recorded.
  size_t takeTexts() {
    size_t n = 0;
    for (const auto& manager : managers) {
      n += manager->writes().size();
      manager->clear();
    }
    if (trace) trace->clear();
    return n;
  }

  Zel::Ptr<Vantor::Agent> agent;

 private:
  static Mivo::IntfId port(int64_t i) { return Mivo::IntfId("Ethernet" + std::to_string(i + 1)); }
  void TestBody() override {}
  uint64_t version_ = 0;
};

// The agent's start-up over the switch: every ACL's status, its mark and
// binding, the default marks of the unbound ports, both VRFs' rule sets.
void BM_StartUpSweep(benchmark::State& state) {
  double setupMs = 0;
  double startMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto t0 = Clock::now();
    auto sw = std::make_unique<LargeSwitch>(state.range(0));
    setupMs += msSince(t0);
    state.ResumeTiming();
    const auto t1 = Clock::now();
    sw->startAgent();
    startMs += msSince(t1);
    state.PauseTiming();
    state.counters["texts"] = static_cast<double>(sw->texts());
    sw.reset();
    state.ResumeTiming();
  }
  state.counters["setupMs"] = setupMs / static_cast<double>(state.iterations());
  state.counters["overFloor"] = startMs / setupMs;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StartUpSweep)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

// One rule edit of a control-plane ACL: both VRFs re-apply.
void BM_ControlPlaneRuleEdit(benchmark::State& state) {
  LargeSwitch sw(state.range(0));
  sw.startAgent();
  // Traces as the host runs by default (off): the fixture's capture of every
  // level would time the formatting of each rule's trace lines.
  if (state.range(1) == 0) sw.tracesOff();
  LargeSwitch bare(state.range(0));
  uint32_t rules = 5;
  sw.takeTexts();
  double editMs = 0;
  double bareMs = 0;
  for (auto _ : state) {
    const size_t allocated = VantorTest::allocations;
    const auto t0 = Clock::now();
    sw.ruleEdit(Zel::Name("acl0"), ++rules);
    editMs += msSince(t0);
    state.PauseTiming();
    // The work an edit does, apart from its time: linear when the count is.
    state.counters["allocationsPerAcl"] =
        static_cast<double>(VantorTest::allocations - allocated) / state.range(0);
    state.counters["textsPerEdit"] = static_cast<double>(sw.takeTexts());
    const auto t1 = Clock::now();
    bare.ruleEdit(Zel::Name("acl0"), rules);
    bareMs += msSince(t1);
    state.ResumeTiming();
  }
  state.counters["bareEditMs"] = bareMs / static_cast<double>(state.iterations());
  state.counters["overFloor"] = editMs / bareMs;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ControlPlaneRuleEdit)
    ->ArgNames({"acls", "traced"})
    ->Args({250, 0})
    ->Args({1000, 0})
    ->Args({250, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();

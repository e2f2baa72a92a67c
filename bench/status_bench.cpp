// The combined status as the switch grows.
//
// BM_CounterUpdate: one rule counter update (a data-plane source's rule count
// grows by one and the machine adds the increase to the combined count), at
// 1 source x 10 ACLs and at 1, 16, 32 and 64 sources x 1,000 ACLs, at the
// first source taken in and at the last. Its floor ("bareNs") is the two
// model writes an update makes with nothing watching: the source's rule
// status and the combined rule status. The headline is each update over
// that floor ("NxM_firstOverBare", "NxM_lastOverBare"; "smallOverBare" is
// the 1 x 10 one: the merge's own work). The growth is over the 1 x 10
// update ("ratioNxM_first", "ratioNxM_last"; the goal: at most 1.5 at
// 64 x 1,000).
//
// BM_StartUpSweep: the machine made over sources already published (the
// start-up sweep), at 16, 32 and 64 sources x 1,000 ACLs and at 16 x 10,000.
// Its floor ("NxM_floorMs") is one pass over the same inputs: every source's
// ACLs and rule counts read, with nothing written; "NxM_overFloor" is the
// sweep over it. Both start with the caches emptied, as the agent's start-up
// finds sources published long before; warm, the smaller sizes would sit in
// the caches and the larger not, and even the floor would not look linear.
// The sweep is linear in sources x ACLs when "ratio64over16" (four times the
// inputs) stays near 4 (the goal: at most 4.5) and
// "ratio16x10000over16x1000" near 10 (the goal: at most 11); the floor's own
// ratios ("floorRatio...") are those of a pass that is linear.
//
// All sizes are measured in the same run, alternately, so that they see the
// same machine conditions.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "acl/Config.h"
#include "acl/Status.h"
#include "acl/StatusDp.h"
#include "status/AclStatusAllSm.h"
#include "zel/Entity.h"

namespace {

using Clock = std::chrono::steady_clock;

double nsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// Writes over more memory than the caches hold, so that what a measure reads
// was last touched long before, as the sources are when the agent starts.
void evictCaches() {
  static std::vector<uint64_t> buffer(size_t(128) << 17);  // 128 MiB
  for (size_t i = 0; i < buffer.size(); i += 8) buffer[i] += i;
  benchmark::DoNotOptimize(buffer.data());
}

// Published sources, each holding the same ACLs with one rule each, and the
// machine made over them on demand.
class CombinedStatus {
 public:
  CombinedStatus(int sources, int acls) {
    out_->initialize();
    cp_->initialize();
    for (int s = 0; s < sources; ++s) {
      auto dp = Zel::make<Acl::StatusDp>(Zel::Name("dp" + std::to_string(s)));
      dp->initializedIs(true);
      auto typeStatus = dp->statusIs(Acl::ip());
      for (int a = 0; a < acls; ++a) {
        typeStatus->aclIs(Zel::Name("acl" + std::to_string(a)))
            ->ruleStatusIs(Acl::UniqueId(1), Acl::RuleStatus(0, 1.0));
      }
      dir_->entityPtrIs(dp->name(), dp);
      sources_.push_back(dp);
    }
  }
  // The start-up sweep, in nanoseconds.
  double start() {
    const auto t0 = Clock::now();
    sm_ = Vantor::AclStatusAllSm::AclStatusAllSmIs(config_, out_, dir_, cp_);
    const double ns = nsSince(t0);
    first_ = sources_.front()->status(Acl::ip())->acl("acl0");
    last_ = sources_.back()->status(Acl::ip())->acl("acl0");
    return ns;
  }
  // Nanoseconds per update over n updates at the first or the last source's
  // first ACL.
  double perUpdate(bool last, int n) {
    Acl::AclStatus& rule = last ? *last_ : *first_;
    uint64_t& count = last ? lastCount_ : firstCount_;
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      ++count;
      rule.ruleStatusIs(Acl::UniqueId(1), Acl::RuleStatus(count, 2.0 + count));
    }
    return nsSince(t0) / n;
  }
  // The sweep's floor, in nanoseconds: one pass over the inputs, reading
  // every ACL's rule counts and times.
  double readAll() const {
    const auto t0 = Clock::now();
    uint64_t packets = 0;
    double times = 0;
    for (const auto& source : sources_) {
      for (const auto& [type, typeStatus] : source->statusMap()) {
        if (!typeStatus) continue;
        for (const auto& [name, acl] : typeStatus->aclMap()) {
          times += acl->counterUpdateTime();
          for (const auto& [ruleId, rule] : acl->ruleStatusMap()) {
            packets += rule.packetCount();
            times += rule.lastChangeTime();
          }
        }
      }
    }
    benchmark::DoNotOptimize(packets);
    benchmark::DoNotOptimize(times);
    return nsSince(t0);
  }
  uint64_t combined() const {
    return out_->status(Acl::ip())->acl("acl0")->ruleStatus(Acl::UniqueId(1)).packetCount();
  }

 private:
  Zel::Ptr<Acl::Config> config_ = Zel::make<Acl::Config>("config");
  Zel::Ptr<Acl::Status> out_ = Zel::make<Acl::Status>("all");
  Zel::Ptr<Zel::Dir> dir_ = Zel::make<Zel::Dir>("dp");
  Zel::Ptr<Acl::Status> cp_ = Zel::make<Acl::Status>("statusCp");
  std::vector<Zel::Ptr<Acl::StatusDp>> sources_;
  Zel::Ptr<Vantor::AclStatusAllSm> sm_;
  Zel::Ptr<Acl::AclStatus> first_;
  Zel::Ptr<Acl::AclStatus> last_;
  uint64_t firstCount_ = 0;
  uint64_t lastCount_ = 0;
};

// The floor: the two writes of an update, on ACL statuses nothing watches.
class BareWrites {
 public:
  double perUpdate(int n) {
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      ++count_;
      const Acl::RuleStatus status(count_, 2.0 + count_);
      input_->ruleStatusIs(Acl::UniqueId(1), status);
      output_->ruleStatusIs(Acl::UniqueId(1), status);
    }
    return nsSince(t0) / n;
  }
  uint64_t count() const { return output_->ruleStatus(Acl::UniqueId(1)).packetCount(); }

 private:
  Zel::Ptr<Acl::AclStatus> input_ = Zel::make<Acl::AclStatus>(Zel::Name("acl0"));
  Zel::Ptr<Acl::AclStatus> output_ = Zel::make<Acl::AclStatus>(Zel::Name("acl0"));
  uint64_t count_ = 0;
};

void BM_CounterUpdate(benchmark::State& state) {
  struct Size {
    int sources;
    int acls;
    std::unique_ptr<CombinedStatus> status;
    double firstNs = 0;
    double lastNs = 0;
  };
  std::vector<Size> sizes;
  for (auto [s, a] : {std::pair{1, 10}, {1, 1000}, {16, 1000}, {32, 1000}, {64, 1000}}) {
    sizes.push_back({s, a, std::make_unique<CombinedStatus>(s, a)});
    sizes.back().status->start();
  }
  BareWrites bare;
  double bareNs = 0;
  constexpr int kBatch = 2000;
  for (auto _ : state) {
    bareNs += bare.perUpdate(kBatch);
    for (Size& size : sizes) {
      size.firstNs += size.status->perUpdate(false, kBatch);
      size.lastNs += size.status->perUpdate(true, kBatch);
    }
  }
  benchmark::DoNotOptimize(bare.count());
  const double n = static_cast<double>(state.iterations());
  const Size& small = sizes.front();
  state.counters["bareNs"] = bareNs / n;
  state.counters["smallOverBare"] = small.firstNs / bareNs;
  for (const Size& size : sizes) {
    benchmark::DoNotOptimize(size.status->combined());
    const std::string name = std::to_string(size.sources) + "x" + std::to_string(size.acls);
    state.counters[name + "_firstNs"] = size.firstNs / n;
    state.counters[name + "_lastNs"] = size.lastNs / n;
    state.counters[name + "_firstOverBare"] = size.firstNs / bareNs;
    state.counters[name + "_lastOverBare"] = size.lastNs / bareNs;
    if (&size == &small) continue;
    state.counters["ratio" + name + "_first"] = size.firstNs / small.firstNs;
    state.counters["ratio" + name + "_last"] = size.lastNs / small.firstNs;
  }
}
BENCHMARK(BM_CounterUpdate)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_StartUpSweep(benchmark::State& state) {
  struct Size {
    int sources;
    int acls;
    double ns = 0;
    double floorNs = 0;
  };
  Size sizes[] = {{16, 1000}, {32, 1000}, {64, 1000}, {16, 10000}};
  for (auto _ : state) {
    for (Size& size : sizes) {
      state.PauseTiming();
      auto status = std::make_unique<CombinedStatus>(size.sources, size.acls);
      evictCaches();
      size.floorNs += status->readAll();
      evictCaches();
      state.ResumeTiming();
      size.ns += status->start();
      state.PauseTiming();
      status.reset();
      // The freed memory is given back before the next size is made, so that
      // no size pays for tidying what the one before it left.
      malloc_trim(0);
      state.ResumeTiming();
    }
  }
  const double n = static_cast<double>(state.iterations());
  for (const Size& size : sizes) {
    const std::string name = std::to_string(size.sources) + "x" + std::to_string(size.acls);
    state.counters[name + "_ms"] = size.ns / n / 1e6;
    state.counters[name + "_floorMs"] = size.floorNs / n / 1e6;
    state.counters[name + "_overFloor"] = size.ns / size.floorNs;
  }
  state.counters["ratio64over16"] = sizes[2].ns / sizes[0].ns;
  state.counters["ratio16x10000over16x1000"] = sizes[3].ns / sizes[0].ns;
  state.counters["floorRatio64over16"] = sizes[2].floorNs / sizes[0].floorNs;
  state.counters["floorRatio16x10000over16x1000"] = sizes[3].floorNs / sizes[0].floorNs;
}
BENCHMARK(BM_StartUpSweep)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

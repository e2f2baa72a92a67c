// Costs of the model glue: notification delivery and keyed-collection churn.
//
// Each figure has a floor measured in the same run: for a notification, the
// same handler calls made directly on the watchers ("floorNsPerItem"); for a
// collection, the same inserts, lookups or erases on the standard container
// the collection is built on, with nothing watching ("floorMs"). "overFloor"
// is the figure over its floor: what the model's bookkeeping and delivery
// add.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "zel/Entity.h"

namespace {

using Clock = std::chrono::steady_clock;

double nsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

#define BENCH_SUBJECT_ATTRS(X)                    \
  X(SCALAR, count, Count, uint64_t)               \
  X(VALUEMAP, hashed, Hashed, uint32_t, uint32_t) \
  X(ORDVALUEMAP, ordered, Ordered, uint32_t, uint32_t)

class Subject : public Zel::Entity {
  ZEL_MODEL_CLASS(Subject, Zel::Entity, "Bench::Subject", BENCH_SUBJECT_ATTRS)
  explicit Subject(const Zel::Name& name) : Zel::Entity(name) {}
};

class Counter : public Subject::NotifieeConst {
 public:
  void onCount() override { ++seen; }
  void onHashed(const uint32_t&) override { ++seen; }
  void onOrdered(const uint32_t&) override { ++seen; }
  uint64_t seen = 0;
};

std::vector<Zel::Ptr<Counter>> watch(const Zel::Ptr<Subject>& s, int64_t n) {
  std::vector<Zel::Ptr<Counter>> ws;
  for (int64_t i = 0; i < n; ++i) {
    ws.push_back(Zel::make<Counter>());
    ws.back()->notifierIs(s);
  }
  return ws;
}

// One scalar change delivered to N watchers.
void BM_ScalarNotify(benchmark::State& state) {
  auto s = Zel::make<Subject>("s");
  auto ws = watch(s, state.range(0));
  uint64_t v = 0;
  const auto t0 = Clock::now();
  for (auto _ : state) s->countIs(++v);
  const double ns = nsSince(t0);
  // The floor: each watcher's handler called directly, as many times.
  std::vector<Subject::NotifieeConst*> direct;
  for (const Zel::Ptr<Counter>& w : ws) direct.push_back(w.ptr());
  benchmark::DoNotOptimize(direct.data());
  const auto t1 = Clock::now();
  for (int64_t i = 0; i < state.iterations(); ++i) {
    for (Subject::NotifieeConst* w : direct) w->onCount();
    benchmark::ClobberMemory();
  }
  const double floorNs = nsSince(t1);
  benchmark::DoNotOptimize(ws.front()->seen);
  const double items = static_cast<double>(state.iterations() * state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["nsPerItem"] = ns / items;
  state.counters["floorNsPerItem"] = floorNs / items;
  state.counters["overFloor"] = ns / floorNs;
}
BENCHMARK(BM_ScalarNotify)->Arg(1)->Arg(4)->Arg(16);

constexpr uint32_t kMembers = 100000;

// Spreads the keys so that ordered inserts do not arrive sorted.
uint32_t key(uint32_t i) { return i * 2654435761u; }

enum Phase { kInsert, kLookup, kErase };

// The floor of a churn: the same operations on the standard container, in
// milliseconds.
template <Phase P, class Map>
double bareChurnMs(uint64_t& sum) {
  Map m;
  if (P != kInsert) {
    for (uint32_t i = 0; i < kMembers; ++i) m.insert_or_assign(key(i), i);
  }
  const auto t0 = Clock::now();
  for (uint32_t i = 0; i < kMembers; ++i) {
    if (P == kInsert) {
      m.insert_or_assign(key(i), i);
    } else if (P == kLookup) {
      auto it = m.find(key(i));
      sum += it == m.end() ? 0 : it->second;
    } else {
      sum += m.erase(key(i));
    }
  }
  return nsSince(t0) / 1e6;
}

// Inserts, looks up or erases 100k members of one collection of a watched
// subject (range(0): 0 = hash map, 1 = ordered map).
template <Phase P>
void BM_Churn(benchmark::State& state) {
  const bool ordered = state.range(0) == 1;
  auto fill = [&](Subject& s) {
    for (uint32_t i = 0; i < kMembers; ++i) {
      ordered ? s.orderedIs(key(i), i) : s.hashedIs(key(i), i);
    }
  };
  uint64_t sum = 0;
  double ms = 0;
  double floorMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    floorMs += ordered ? bareChurnMs<P, std::map<uint32_t, uint32_t>>(sum)
                       : bareChurnMs<P, std::unordered_map<uint32_t, uint32_t>>(sum);
    auto s = Zel::make<Subject>("s");
    auto ws = watch(s, 1);
    if (P != kInsert) fill(*s);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    for (uint32_t i = 0; i < kMembers; ++i) {
      if (P == kInsert) {
        ordered ? s->orderedIs(key(i), i) : s->hashedIs(key(i), i);
      } else if (P == kLookup) {
        sum += ordered ? s->ordered(key(i)) : s->hashed(key(i));
      } else {
        sum += ordered ? s->orderedDel(key(i)) : s->hashedDel(key(i));
      }
    }
    ms += nsSince(t0) / 1e6;
    state.PauseTiming();
    s = nullptr;  // teardown is not what is measured
    ws.clear();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kMembers);
  const double n = static_cast<double>(state.iterations());
  state.counters["floorMs"] = floorMs / n;
  state.counters["overFloor"] = ms / floorMs;
  state.SetLabel(ordered ? "RbTreeMap" : "HashMap");
}
BENCHMARK_TEMPLATE(BM_Churn, kInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Churn, kLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Churn, kErase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

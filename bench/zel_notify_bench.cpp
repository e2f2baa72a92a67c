// Costs of the model glue: notification delivery and keyed-collection churn.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zel/Entity.h"

namespace {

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
  for (auto _ : state) s->countIs(++v);
  benchmark::DoNotOptimize(ws.front()->seen);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScalarNotify)->Arg(1)->Arg(4)->Arg(16);

constexpr uint32_t kMembers = 100000;

// Spreads the keys so that ordered inserts do not arrive sorted.
uint32_t key(uint32_t i) { return i * 2654435761u; }

enum Phase { kInsert, kLookup, kErase };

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
  for (auto _ : state) {
    state.PauseTiming();
    auto s = Zel::make<Subject>("s");
    auto ws = watch(s, 1);
    if (P != kInsert) fill(*s);
    state.ResumeTiming();
    for (uint32_t i = 0; i < kMembers; ++i) {
      if (P == kInsert) {
        ordered ? s->orderedIs(key(i), i) : s->hashedIs(key(i), i);
      } else if (P == kLookup) {
        sum += ordered ? s->ordered(key(i)) : s->hashed(key(i));
      } else {
        sum += ordered ? s->orderedDel(key(i)) : s->hashedDel(key(i));
      }
    }
    state.PauseTiming();
    s = nullptr;  // teardown is not what is measured
    ws.clear();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kMembers);
  state.SetLabel(ordered ? "RbTreeMap" : "HashMap");
}
BENCHMARK_TEMPLATE(BM_Churn, kInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Churn, kLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Churn, kErase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

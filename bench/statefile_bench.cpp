// Costs of reading a state file as its objects grow.
//
// BM_Parse: the parse of a file with 20,000 rules in one ACL
// (StateFile::parseStateText: the document, every key checked for a
// duplicate, the path of a failure kept) beside its floor, the library's
// plain parse of the same text ("floorMs"). The goal: "parseOverFloor" at
// most 2.
//
// BM_Load: a whole apply into a fresh store (parse, read, checks, writes)
// of three shapes, 20,000 and 100,000 rules in one ACL, ACLs of one rule,
// interfaces (each with its VRF). Each size's floor is the library's plain
// parse of its text ("<shape><n>_floorMs"); the load is linear when
// "<shape>_100kOver20k" stays near 5 (the goal: at most 6);
// "<shape>_floor100kOver20k" is the same ratio of the plain parse, whose
// tree of keys grows a little faster than the text.
//
// Every figure and floor starts from cold caches, with the memory freed
// before it given back. All sizes are measured in the same run, alternately,
// so that they see the same machine conditions.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "statefile/JsonParse.h"
#include "statefile/StateFileLoader.h"
#include "zorbel/EntityManager.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

enum class Shape { rules, acls, intfs };

const char* shapeName(Shape shape) {
  switch (shape) {
    case Shape::rules:
      return "rules";
    case Shape::acls:
      return "acls";
    case Shape::intfs:
      return "intfs";
  }
  return "";
}

json rule(int i) {
  return {
      {"action", "permit"},
      {"protocol", "tcp"},
      {"source", "10." + std::to_string((i >> 8) & 255) + "." + std::to_string(i & 255) + ".0/24"},
      {"dport", "eq " + std::to_string(1 + i % 60000)}};
}

// A state file of n rules in one ACL, n ACLs or n interfaces; one ACL is
// bound, so that a start-up over the file has a rule set to compile.
std::string stateText(Shape shape, int n) {
  json doc;
  json& intfs = doc["interface/status/all"];
  json& vrfOf = doc["ip/status"];
  intfs["Ethernet1/1"] = {{"deviceName", "et1_1"}, {"ifIndex", 11}};
  vrfOf["Ethernet1/1"] = "default";
  json& acls = doc["acl/config"]["ip"]["acls"];
  std::string bound = "acl0";
  switch (shape) {
    case Shape::rules:
      for (int i = 0; i < n; ++i) acls[bound]["rules"][std::to_string(10 * (i + 1))] = rule(i);
      break;
    case Shape::acls:
      for (int i = 0; i < n; ++i) acls["acl" + std::to_string(i)]["rules"]["10"] = rule(i);
      break;
    case Shape::intfs:
      for (int i = 0; i < n; ++i) {
        const std::string name =
            "Ethernet" + std::to_string(2 + i / 1000) + "/" + std::to_string(1 + i % 1000);
        intfs[name] = {{"deviceName", "e" + std::to_string(i)}, {"ifIndex", 100 + i}};
        vrfOf[name] = "default";
      }
      acls[bound]["rules"]["10"] = rule(0);
      break;
  }
  doc["acl/intf/config/all"]["ip"]["out"]["Ethernet1/1"] = bound;
  return doc.dump();
}

// Gives back the memory freed so far and writes over more memory than the
// caches hold, so that no size finds its text in the caches or pays for
// tidying what the one before it left, as a host reading a file does.
void coldStart() {
  malloc_trim(0);
  static std::vector<uint64_t> buffer(size_t(128) << 17);  // 128 MiB
  for (size_t i = 0; i < buffer.size(); i += 8) buffer[i] += i;
  benchmark::DoNotOptimize(buffer.data());
}

double plainParseMs(const std::string& text) {
  coldStart();
  const auto t0 = Clock::now();
  json doc = json::parse(text);
  const double ms = msSince(t0);
  benchmark::DoNotOptimize(doc);
  return ms;
}

void BM_Parse(benchmark::State& state) {
  const std::string text = stateText(Shape::rules, 20000);
  double floorMs = 0;
  double parseMs = 0;
  for (auto _ : state) {
    floorMs += plainParseMs(text);
    coldStart();
    const auto t0 = Clock::now();
    json doc = StateFile::parseStateText(text, "bench.json");
    parseMs += msSince(t0);
    benchmark::DoNotOptimize(doc);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["floorMs"] = floorMs / n;
  state.counters["parseMs"] = parseMs / n;
  state.counters["parseOverFloor"] = parseMs / floorMs;
}
BENCHMARK(BM_Parse)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
  struct Size {
    Shape shape;
    int n;
    std::string text;
    double floorMs = 0;
    double loadMs = 0;
  };
  std::vector<Size> sizes;
  for (Shape shape : {Shape::rules, Shape::acls, Shape::intfs}) {
    for (int n : {20000, 100000}) sizes.push_back({shape, n, stateText(shape, n)});
  }
  for (auto _ : state) {
    for (Size& size : sizes) {
      state.PauseTiming();
      size.floorMs += plainParseMs(size.text);
      {
        Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
        StateFile::Loader loader(store);
        coldStart();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        loader.applyText(size.text, "bench.json");
        size.loadMs += msSince(t0);
        state.PauseTiming();
      }
      state.ResumeTiming();
    }
  }
  const double n = static_cast<double>(state.iterations());
  for (size_t i = 0; i < sizes.size(); ++i) {
    const Size& size = sizes[i];
    const std::string name = shapeName(size.shape) + std::to_string(size.n / 1000) + "k";
    state.counters[name + "_floorMs"] = size.floorMs / n;
    state.counters[name + "_loadMs"] = size.loadMs / n;
    state.counters[name + "_loadOverFloor"] = size.loadMs / size.floorMs;
    if (i % 2 == 1) {
      const std::string shape = shapeName(size.shape);
      state.counters[shape + "_100kOver20k"] = size.loadMs / sizes[i - 1].loadMs;
      state.counters[shape + "_floor100kOver20k"] = size.floorMs / sizes[i - 1].floorMs;
    }
  }
}
BENCHMARK(BM_Load)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

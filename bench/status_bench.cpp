// The cost of one rule counter update in the combined status: a data-plane
// source's rule count grows by one and the machine adds the increase to the
// combined count. Measured on a large set-up (16 sources of 1,000 ACLs each)
// and on the floor (1 source of 10 ACLs) in the same run; "ratio" is the
// large cost over the floor's and should stay near 1 (at most 2).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "acl/Config.h"
#include "acl/Status.h"
#include "acl/StatusDp.h"
#include "status/AclStatusAllSm.h"
#include "zel/Entity.h"

namespace {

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
    sm_ = Vantor::AclStatusAllSm::AclStatusAllSmIs(config_, out_, dir_, cp_);
    rule_ = sources_.front()->status(Acl::ip())->acl("acl0");
  }
  // One more packet at the first source's first ACL.
  void update() { rule_->ruleStatusIs(Acl::UniqueId(1), Acl::RuleStatus(++count_, 2.0)); }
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
  Zel::Ptr<Acl::AclStatus> rule_;
  uint64_t count_ = 0;
};

// Nanoseconds per update over n updates.
double perUpdate(CombinedStatus& c, int n) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) c.update();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / n;
}

void BM_CounterUpdate(benchmark::State& state) {
  CombinedStatus large(16, 1000);
  CombinedStatus floor(1, 10);
  constexpr int kBatch = 2000;
  double largeNs = 0;
  double floorNs = 0;
  for (auto _ : state) {
    // Alternate, so that both see the same machine conditions.
    floorNs += perUpdate(floor, kBatch);
    largeNs += perUpdate(large, kBatch);
  }
  benchmark::DoNotOptimize(large.combined());
  state.counters["floorNs"] = floorNs / static_cast<double>(state.iterations());
  state.counters["largeNs"] = largeNs / static_cast<double>(state.iterations());
  state.counters["ratio"] = largeNs / floorNs;
}
BENCHMARK(BM_CounterUpdate)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

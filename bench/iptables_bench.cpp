// Costs of the packet-filter programmer: a whole rebuild of a control-plane
// ACL and egress bindings with nothing applied (recording manager), one whole rebuild applied in a
// network namespace, and, as the floor, one restore of the same final rule
// set. Sizes: N rules in one control-plane ACL and N / 10 egress bindings,
// each bound to an ACL of its own.
//
// The namespace benchmarks need root and the legacy iptables tools; without
// them they report an error and are skipped.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "aclutils/KernelIptablesManager.h"
#include "netns/NetnsCommand.h"
#include "tests/iptables/IptablesFixture.h"

namespace {

using VantorTest::IptablesFixture;

std::string tool(const char* name) {
  for (const char* folder : {"/usr/sbin/", "/sbin/", "/bin/"}) {
    const std::string path = std::string(folder) + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// A network namespace for the life of one benchmark.
class BenchNetns {
 public:
  BenchNetns() : name_("vt-bench-" + std::to_string(::getpid())) {
    const std::string ip = tool("ip");
    ok_ = ::geteuid() == 0 && !ip.empty() &&
          Mivo::NetnsCommand::run({ip, "netns", "add", name_}, "", "").succeeded();
  }
  ~BenchNetns() {
    if (ok_) Mivo::NetnsCommand::run({tool("ip"), "netns", "delete", name_}, "", "");
  }
  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  bool ok_ = false;
};

// One control-plane ACL of n rules, n / 10 egress bindings with an ACL each.
void configure(IptablesFixture& fx, int64_t n, const std::string& vrf) {
  fx.largeAclIs("cp", static_cast<uint32_t>(n));
  fx.cpAclIs("cp", 260);
  for (int64_t i = 0; i < n / 10; ++i) {
    const std::string acl = "egress" + std::to_string(i);
    const std::string intf = "Ethernet" + std::to_string(i + 1);
    fx.largeAclIs(acl, 5);
    fx.intfIs(intf, "et" + std::to_string(i + 1), vrf);
    fx.egressAclIs(intf, acl);
  }
}

// A whole rebuild (every text built, handed to a recording manager).
void BM_CompileRuleSet(benchmark::State& state) {
  IptablesFixture fx;
  configure(fx, state.range(0), "default");
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  for (auto _ : state) {
    programmer->doApplyAcl();
    fx.clearTexts();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompileRuleSet)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RebuildInNamespace(benchmark::State& state) {
  BenchNetns ns;
  if (!ns.ok()) {
    state.SkipWithError("needs root, ip and a network namespace");
    return;
  }
  std::unique_ptr<IptablesFixture> fx = IptablesFixture::kernel(Acl::ip());
  fx->vrfNamespaceIs("bench", ns.name());
  configure(*fx, state.range(0), "bench");
  Zel::Ptr<Vantor::Iptables> programmer = fx->programmer("bench");
  for (auto _ : state) programmer->doApplyAcl();
  std::string why;
  if (!fx->kernelWritesOk(&why)) state.SkipWithError(why.c_str());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RebuildInNamespace)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// The floor: the final rule set of a rebuild, saved and restored in one run.
void BM_SingleRestoreOfTheRuleSet(benchmark::State& state) {
  BenchNetns ns;
  const std::string save = tool("iptables-legacy-save");
  const std::string restore = tool("iptables-legacy-restore");
  if (!ns.ok() || save.empty() || restore.empty()) {
    state.SkipWithError("needs root, ip, the legacy iptables tools and a network namespace");
    return;
  }
  std::unique_ptr<IptablesFixture> fx = IptablesFixture::kernel(Acl::ip());
  fx->vrfNamespaceIs("bench", ns.name());
  configure(*fx, state.range(0), "bench");
  fx->programmer("bench");
  const Mivo::NetnsCommand::Result saved = Mivo::NetnsCommand::run({save}, "", ns.name());
  if (!saved.succeeded()) {
    state.SkipWithError("iptables-legacy-save failed");
    return;
  }
  for (auto _ : state) {
    const Mivo::NetnsCommand::Result r = Mivo::NetnsCommand::run({restore}, saved.output, ns.name());
    if (!r.succeeded()) state.SkipWithError(r.output.c_str());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SingleRestoreOfTheRuleSet)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();

// The kernel's tables after a fault and a recovery: a rule set the kernel
// refuses, or a restore tool that fails, for ten rebuilds in a row (or from
// the start-up on), then one rebuild that goes through. The tables must then
// hold what a clean start with the same configuration leaves, chain for
// chain and rule for rule (chain names differ only in their counter digits).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/KernelTest.h"
#include "tests/iptables_kernel/IptablesKernelFixture.h"

namespace {

using VantorTest::KernelEnv;

constexpr int kFailedRebuilds = 10;
const Acl::IptablesRuleKey kForwardRule(Zel::Name("plug"), 1);
constexpr const char* kGoodForwardRule = "-p udp --dport 9 -j DROP";
// One rule line the programmer passes on, which the kernel refuses.
constexpr const char* kRefusedForwardRule = "-m nosuchmatch -j DROP";

void aclIs(VantorTest::IptablesFixture& fx, const std::string& name, int rules) {
  VantorTest::aclOfSourcesIs(
      fx, name, rules, true, [&](int k) { return Zel::format("10.%d.%d.0/24", rules, k); },
      [&](int k) { return Zel::format("2001:db8:%x:%x::/64", rules, k); });
}

// Default and other control-plane ACLs, a service, an egress binding and a
// plug-in FORWARD rule in the VRF "red".
void configure(KernelEnv& env, const char* forwardRule) {
  VantorTest::IptablesFixture& fx = *env;
  aclIs(fx, "default-eth-port-cp-acl", 2);
  aclIs(fx, "alpha", 3);
  aclIs(fx, "beta", 4);
  aclIs(fx, "sshacl", 1);
  aclIs(fx, "egress", 5);
  fx.cpAclIs("default-eth-port-cp-acl", 257);
  fx.cpAclIs("alpha", 260);
  fx.cpAclIs("beta", 261);
  fx.serviceIs("red", "ssh", 6, 22, 0, "sshacl");
  fx.intfIs("Ethernet1", "et1", "red");
  fx.egressAclIs("Ethernet1", "egress");
  fx.filterTable("red")
      ->chain(Acl::IptablesChainType::FORWARD)
      ->iptablesRuleIs(kForwardRule, Acl::IptablesRule(kForwardRule, forwardRule));
}

std::string withoutDigits(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (!std::isdigit(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// The tables of the VRF, each line with the user chain names it holds
// stripped of their counter digits, per table and chain (declarations under
// ":"), so that two tables built with different counters compare equal when
// they hold the same chains and rules.
std::map<std::string, std::vector<std::string>> normalisedTables(const KernelEnv& env) {
  const std::set<std::string> chains = env.userChains("red");
  std::map<std::string, std::vector<std::string>> out;
  for (const char* table : {"raw", "filter"}) {
    for (const std::string& line : VantorTest::tableLines(env.save("red", table))) {
      std::istringstream words(line);
      std::string word, normal;
      while (words >> word) {
        const bool declaration = word[0] == ':' && chains.count(word.substr(1));
        if (chains.count(word)) word = withoutDigits(word);
        if (declaration) word = ":" + withoutDigits(word.substr(1));
        normal += (normal.empty() ? "" : " ") + word;
      }
      std::string chain = ":";
      if (line.compare(0, 3, "-A ") == 0) chain = line.substr(3, line.find(' ', 3) - 3);
      out[std::string(table) + " " + (chains.count(chain) ? withoutDigits(chain) : chain)]
          .push_back(normal);
    }
  }
  for (auto& [chain, lines] : out) {
    if (chain.back() == ':') std::sort(lines.begin(), lines.end());
  }
  return out;
}

// The chains and lines in which two normalised tables differ; "" when none.
std::string differences(const std::map<std::string, std::vector<std::string>>& actual,
                        const std::map<std::string, std::vector<std::string>>& expected) {
  std::string out;
  auto dump = [&](const char* what, const std::string& chain,
                  const std::vector<std::string>& lines) {
    out += std::string(what) + " " + chain + ":\n";
    for (const std::string& line : lines) out += "  " + line + "\n";
  };
  for (const auto& [chain, lines] : actual) {
    auto it = expected.find(chain);
    if (it == expected.end() || it->second != lines) dump("has", chain, lines);
    if (it != expected.end() && it->second != lines) dump("instead of", chain, it->second);
  }
  for (const auto& [chain, lines] : expected) {
    if (!actual.count(chain)) dump("lacks", chain, lines);
  }
  return out;
}

enum class Fault { refusedRuleSet, failingTool };

struct FaultCase {
  Fault fault;
  bool fromStartUp;  // the fault is there when the programmer is made
  const char* name;
};

void faultIs(KernelEnv& env, Fault fault, bool on) {
  if (fault == Fault::failingTool) {
    env->restoreToolIs(on ? "/bin/false" : "");
    return;
  }
  env->filterTable("red")
      ->chain(Acl::IptablesChainType::FORWARD)
      ->iptablesRuleIs(kForwardRule, Acl::IptablesRule(kForwardRule, on ? kRefusedForwardRule
                                                                        : kGoodForwardRule));
}

TEST(IptablesKernelFault, RecoveryLeavesWhatACleanStartLeaves) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  const FaultCase cases[] = {
      {Fault::refusedRuleSet, false, "refused rule set"},
      {Fault::refusedRuleSet, true, "refused rule set from the start-up on"},
      {Fault::failingTool, false, "failing tool"},
      {Fault::failingTool, true, "failing tool from the start-up on"},
  };
  for (Acl::AclType type : {Acl::ip(), Acl::ipv6()}) {
    // Counter values of one length: names cut to 28 bytes are cut alike.
    VantorTest::ChainCounterAt counter(1000000);
    KernelEnv clean(type);
    configure(clean, kGoodForwardRule);
    Zel::Ptr<Vantor::Iptables> reference = clean->programmer("red");
    reference->doApplyAcl();
    clean.expectLoaded();
    const auto expected = normalisedTables(clean);
    const size_t chains = clean.userChains("red").size();
    ASSERT_GT(chains, 10u);
    for (const FaultCase& c : cases) {
      SCOPED_TRACE(std::string(Acl::stringValue(type)) + ", " + c.name);
      KernelEnv env(type);
      configure(env, kGoodForwardRule);
      if (c.fromStartUp) faultIs(env, c.fault, true);
      Zel::Ptr<Vantor::Iptables> programmer = env->programmer("red");
      if (!c.fromStartUp) faultIs(env, c.fault, true);
      for (int i = 0; i < kFailedRebuilds; ++i) programmer->doApplyAcl();
      std::string why;
      EXPECT_FALSE(env->kernelWritesOk(&why)) << "the fault did not bite";
      faultIs(env, c.fault, false);
      env->restoreToolIs("");  // forgets the failures so far
      programmer->doApplyAcl();
      env.expectLoaded();
      EXPECT_EQ(env.userChains("red").size(), chains);
      EXPECT_EQ(differences(normalisedTables(env), expected), "");
      EXPECT_EQ(programmer->installedChains().presentCount(), chains);
      // And it stays so.
      programmer->doApplyAcl();
      env.expectLoaded();
      EXPECT_EQ(differences(normalisedTables(env), expected), "");
    }
  }
}

}  // namespace

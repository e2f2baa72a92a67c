// Plug-in INPUT rules in the real kernel (per-VRF mode): added, changed and
// removed through the plug-in rule table, a plug-in refused its chain name,
// and the record of kernel rule positions against the chains the kernel
// holds after each change.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/KernelTest.h"
#include "tests/iptables_kernel/IptablesKernelFixture.h"

namespace {

using testing::HasSubstr;
using VantorTest::KernelEnv;

Acl::IpRuleConfig permitFrom(const std::string& source) {
  Acl::IpFilter filter;
  filter.sourceIs(Mivo::IpAddrWithFullMask(source.c_str()));
  return Acl::IpRuleConfig(Acl::permit(), false, filter);
}

// The rules of a chain as the save tool lists them, a rule without match or
// target ("-A C") included.
std::vector<std::string> allChainRules(const std::string& filter, const std::string& chain) {
  std::vector<std::string> rules;
  const std::string line = "-A " + chain;
  for (const std::string& rule : VantorTest::tableLines(filter)) {
    if (rule == line || rule.compare(0, line.size() + 1, line + " ") == 0) rules.push_back(rule);
  }
  return rules;
}

// Every counter record of the VRF names the kernel rule at baseLoc + k of
// its chain, that rule carries the record's source, and the reject rule
// closes the chain.
void expectPositionsMatch(const KernelEnv& env) {
  const Zel::Ptr<Vantor::IpAclCpStatus> record = env.fx->record("red");
  const std::string filter = env.save("red");
  ASSERT_GT(record->chainStatusSize(), 0u);
  for (const auto& [chain, status] : record->chainStatusMap()) {
    SCOPED_TRACE(std::string(chain));
    const std::vector<std::string> rules = allChainRules(filter, chain);
    const size_t count = status->dataSize();
    ASSERT_GT(count, 0u);
    for (size_t k = 0; k < count; ++k) {
      ASSERT_LT(record->baseLoc() + k, rules.size());
      EXPECT_THAT(rules[record->baseLoc() + k],
                  HasSubstr(Zel::format("-s 10.%d.0.0/16 ", static_cast<int>(k))));
    }
    EXPECT_EQ(rules.size(), record->baseLoc() + count + 1) << "the reject rule closes the chain";
  }
}

struct PluginEnv {
  PluginEnv() : env(Acl::ip()) {
    env->ipAclIs("a", {permitFrom("10.0.0.0/16"), permitFrom("10.1.0.0/16")});
    env->ipAclIs("b", {permitFrom("10.0.0.0/16")});
    env->ipAclIs("ssh-acl", {permitFrom("192.0.2.0/24")});
    env->cpAclIs("a", 260);
    env->cpAclIs("b", 261);
    env->serviceIs("red", "ssh", 6, 22, 0, "ssh-acl");
  }
  // Writes (or, with no text, removes) a plug-in's INPUT rule the way a
  // plug-in does and hands the change on.
  void ruleIs(const Acl::IptablesRuleKey& key, const char* text) {
    const Zel::Ptr<Acl::IptablesChain> input =
        env->filterTable("red")->chain(Acl::IptablesChainType::INPUT);
    if (text) {
      input->iptablesRuleIs(key, Acl::IptablesRule(key, text));
    } else {
      input->iptablesRuleDel(key);
    }
    if (programmer) {
      programmer->handleAclPluginRule(key);
      programmer->doUpdateBaseLoc();
    }
  }
  void start() {
    programmer = env->programmer("red");
    programmer->doUpdateBaseLoc();
  }
  KernelEnv env;
  Zel::Ptr<Vantor::Iptables> programmer;
};

// A plug-in name of 27 bytes or more would leave no room for the chain it
// stands under in a plain cut: its chains still differ per control-plane chain.
class IptablesKernelPluginNames : public testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Names, IptablesKernelPluginNames,
                         testing::Values("plug", "a-plug-in-name-of-27-bytes-",
                                         "a-plug-in-name-of-forty-bytes-in-length0"));

TEST_P(IptablesKernelPluginNames, RulesAddedChangedAndRemovedInEveryControlPlaneChain) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  PluginEnv p;
  p.start();
  const Zel::Name plugin(GetParam());
  const Acl::IptablesRuleKey one(plugin, 1);
  const Acl::IptablesRuleKey two(plugin, 2);
  struct Step {
    const Acl::IptablesRuleKey& key;
    const char* text;
    std::vector<std::string> expected;  // the plug-in chain's rules
  };
  const Step steps[] = {
      {one, "-p udp --dport 7 -j ACCEPT", {"-p udp -m udp --dport 7 -j ACCEPT"}},
      {two,
       "-p udp --dport 8 -j ACCEPT\n",
       {"-p udp -m udp --dport 8 -j ACCEPT", "-p udp -m udp --dport 7 -j ACCEPT"}},
      {one,
       "-p udp --dport 9 -j ACCEPT",
       {"-p udp -m udp --dport 8 -j ACCEPT", "-p udp -m udp --dport 9 -j ACCEPT"}},
      {one,
       "-p udp --dport 9 -j ACCEPT",
       {"-p udp -m udp --dport 8 -j ACCEPT", "-p udp -m udp --dport 9 -j ACCEPT"}},
      {two, nullptr, {"-p udp -m udp --dport 9 -j ACCEPT"}},
      {two, nullptr, {"-p udp -m udp --dport 9 -j ACCEPT"}},
      {one, nullptr, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.text ? step.text : "(removed)");
    p.ruleIs(step.key, step.text);
    p.env.expectLoaded();
    const std::string filter = p.env.save("red");
    const Zel::Ptr<Vantor::IpAclCpStatus> record = p.env->record("red");
    ASSERT_EQ(record->chainStatusSize(), 2u);
    std::set<std::string> pluginChains;
    for (const auto& entry : record->chainStatusMap()) {
      const std::string chain(entry.first);
      const std::string pluginChain = Vantor::pluginChainName(GetParam(), std::string(chain));
      pluginChains.insert(pluginChain);
      std::vector<std::string> expected;
      for (const std::string& rule : step.expected)
        expected.push_back("-A " + pluginChain + " " + rule);
      EXPECT_EQ(VantorTest::chainRules(filter, pluginChain), expected);
      // One jump, never piled up.
      const std::vector<std::string> rules = VantorTest::chainRules(filter, std::string(chain));
      EXPECT_EQ(
          std::count(rules.begin(), rules.end(), "-A " + std::string(chain) + " -j " + pluginChain),
          1);
    }
    EXPECT_EQ(pluginChains.size(), 2u);
    expectPositionsMatch(p.env);
  }
}

TEST(IptablesKernelPlugin, RefusedPluginChainKeepsTheCounterPositions) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  PluginEnv p;
  // "SSH" would take the name of the service's chain; "plug" is placed.
  p.ruleIs(Acl::IptablesRuleKey(Zel::Name("SSH"), 1), "-p udp --dport 7 -j ACCEPT");
  p.ruleIs(Acl::IptablesRuleKey(Zel::Name("plug"), 1), "-p udp --dport 8 -j ACCEPT");
  p.start();
  p.env.expectLoaded();
  expectPositionsMatch(p.env);
  p.ruleIs(Acl::IptablesRuleKey(Zel::Name("SSH"), 1), "-p udp --dport 9 -j ACCEPT");
  p.ruleIs(Acl::IptablesRuleKey(Zel::Name("plug"), 1), "-p udp --dport 10 -j ACCEPT");
  p.programmer->doApplyAcl();
  p.programmer->doUpdateBaseLoc();
  p.env.expectLoaded();
  expectPositionsMatch(p.env);
  const std::string filter = p.env.save("red");
  EXPECT_EQ(filter.find("--dport 9 "), std::string::npos);
  for (const auto& entry : p.env->record("red")->chainStatusMap()) {
    const std::string chain(entry.first);
    const std::string svc = Vantor::serviceChainName("ssh", std::string(chain));
    EXPECT_THAT(VantorTest::chainRules(filter, svc),
                testing::Not(testing::Contains(HasSubstr("--dport"))));
  }
}

}  // namespace

namespace {

TEST(IptablesKernelPlugin, GlobalModeRulesAddedChangedAndRemovedInInput) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  KernelEnv env(Acl::ip());
  env->perVrfModeIs(false);
  const Acl::IptablesRuleKey key(Zel::Name("plug"), 1);
  const Zel::Ptr<Acl::IptablesChain> input =
      env->filterTable("red")->chain(Acl::IptablesChainType::INPUT);
  input->iptablesRuleIs(key, Acl::IptablesRule(key, "-p udp --dport 7 -j ACCEPT"));
  Zel::Ptr<Vantor::Iptables> programmer = env->programmer("red");
  programmer->doUpdateBaseLoc();
  const uint32_t base = env->record("red")->baseLoc();
  struct Step {
    const char* text;
    const char* expected;  // nullptr: no plug-in rule in INPUT
  };
  const Step steps[] = {
      {"-p udp --dport 8 -j ACCEPT", "-A INPUT -p udp -m udp --dport 8 -j ACCEPT"},
      {"-p udp --dport 8 -j ACCEPT", "-A INPUT -p udp -m udp --dport 8 -j ACCEPT"},
      {nullptr, nullptr},
      {nullptr, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.text ? step.text : "(removed)");
    if (step.text) {
      input->iptablesRuleIs(key, Acl::IptablesRule(key, step.text));
    } else {
      input->iptablesRuleDel(key);
    }
    programmer->handleAclPluginRule(key);
    programmer->doUpdateBaseLoc();
    env.expectLoaded();
    std::vector<std::string> plugin;
    for (const std::string& rule : VantorTest::chainRules(env.save("red"), "INPUT")) {
      if (rule.find("-p udp -m udp --dport ") != std::string::npos &&
          rule.find("REJECT") == std::string::npos) {
        plugin.push_back(rule);
      }
    }
    if (step.expected) {
      EXPECT_EQ(plugin, std::vector<std::string>{step.expected});
      EXPECT_EQ(env->record("red")->baseLoc(), base);
    } else {
      EXPECT_TRUE(plugin.empty());
      EXPECT_EQ(env->record("red")->baseLoc(), base - 1);
    }
  }
}

}  // namespace

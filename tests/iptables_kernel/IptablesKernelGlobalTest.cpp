// Global mode in the real kernel: the ACL in force compiled into INPUT (the
// VRF's own and the fallback), the service chains behind SERVICE with names
// the kernel refuses when written as given, and rebuilds that pile nothing
// up while the record of kernel rule positions matches INPUT.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/KernelTest.h"
#include "tests/iptables_kernel/IptablesKernelFixture.h"

namespace {

using testing::Contains;
using testing::HasSubstr;
using VantorTest::KernelEnv;

constexpr int kRebuilds = 20;
const Acl::AclType kTypes[] = {Acl::ip(), Acl::ipv6()};

// `rules` permit rules, rule k from a source of its own under `base`.
void sourcesAclIs(VantorTest::IptablesFixture& fx, const std::string& name, int base, int rules) {
  VantorTest::aclOfSourcesIs(
      fx, name, rules, false, [&](int k) { return Zel::format("10.%d.%d.0/24", base, k); },
      [&](int k) { return Zel::format("2001:db8:%x:%x::/64", base, k + 1); });
}

std::string source(Acl::AclType type, int base, int k) {
  return type == Acl::ip() ? Zel::format("-s 10.%d.%d.0/24 ", base, k)
                           : Zel::format("-s 2001:db8:%x:%x::/64 ", base, k + 1);
}

// INPUT: seven start-up rules, then the ACL's rules where the record puts
// them, then the reject rule.
void expectInputMatchesRecord(KernelEnv& env, const std::string& filter, int base, int rules) {
  const Zel::Ptr<Vantor::IpAclCpStatus> record = env->record("red");
  ASSERT_EQ(record->baseLoc(), 7u);
  ASSERT_EQ(record->chainStatusSize(), 1u);
  const auto status = record->chainStatus(Zel::Name("INPUT"));
  ASSERT_TRUE(status);
  ASSERT_EQ(status->dataSize(), static_cast<size_t>(rules));
  const std::vector<std::string> input = VantorTest::chainRules(filter, "INPUT");
  ASSERT_EQ(input.size(), 7u + rules + 1u);
  for (int k = 0; k < rules; ++k) {
    EXPECT_THAT(input[record->baseLoc() + k], HasSubstr(source(env->type, base, k)));
  }
  EXPECT_THAT(input.back(), HasSubstr("REJECT"));
  EXPECT_THAT(filter, HasSubstr(":INPUT DROP"));
}

TEST(IptablesKernelGlobal, OwnAclOrFallbackInInputAcrossRebuilds) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (Acl::AclType type : kTypes) {
    for (const bool own : {true, false}) {
      SCOPED_TRACE(Acl::stringValue(type) + (own ? " own" : " fallback"));
      KernelEnv env(type);
      env->perVrfModeIs(false);
      sourcesAclIs(*env, "default-control-plane-acl", 1, 3);
      sourcesAclIs(*env, "red-acl", 2, 5);
      if (own) env->cpConfig->globalCpAclIs(L3::VrfName("red"), Zel::Name("red-acl"));
      Zel::Ptr<Vantor::Iptables> programmer = env->programmer("red");
      std::map<std::string, size_t> counts;
      for (int round = 0; round <= kRebuilds; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) programmer->doApplyGlobalAcl();
        env.expectLoaded();
        const std::string filter = env.save("red");
        expectInputMatchesRecord(env, filter, own ? 2 : 1, own ? 5 : 3);
        EXPECT_EQ(env->cpStatus->globalCpAcl(L3::VrfName("red")),
                  own ? "red-acl" : "default-control-plane-acl");
        if (round == 0) counts = env.ruleCounts("red");
        EXPECT_EQ(env.ruleCounts("red"), counts);
      }
    }
  }
}

// Services behind SERVICE: two of 24 characters that share their first 23,
// one named like a built-in chain, and one configured after start-up; all
// reach the kernel, each with logging chains of its own, and a rebuild
// leaves the same rules.
TEST(IptablesKernelGlobal, ServiceChainsBehindService) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (Acl::AclType type : kTypes) {
    SCOPED_TRACE(Acl::stringValue(type));
    KernelEnv env(type);
    env->perVrfModeIs(false);
    sourcesAclIs(*env, "default-control-plane-acl", 1, 2);
    sourcesAclIs(*env, "svc-acl", 3, 2);
    env->serviceIs("red", "ssh", 6, 22, 0, "svc-acl");
    env->serviceIs("red", "a-service-name-of-24-chr", 17, 161, 0, "svc-acl", Acl::deny());
    env->serviceIs("red", "a-service-name-of-24-chs", 17, 162, 0, "svc-acl", Acl::deny());
    env->serviceIs("red", "input", 0, 53, 53, "svc-acl");
    Zel::Ptr<Vantor::Iptables> programmer = env->programmer("red");
    env.expectLoaded();
    env->serviceIs("red", "ntp", 17, 123, 0, "svc-acl");
    programmer->doApplyGlobalServiceAcl(Zel::Name("ntp"));
    env.expectLoaded();
    std::map<std::string, size_t> counts;
    for (int round = 0; round <= kRebuilds; ++round) {
      SCOPED_TRACE(round);
      if (round > 0) programmer->doApplyGlobalAcl();
      env.expectLoaded();
      const std::string filter = env.save("red");
      const std::vector<std::string> dispatch = VantorTest::chainRules(filter, "SERVICE");
      EXPECT_EQ(dispatch.size(), 1u + 1u + 1u + 1u + 4u + 1u);
      EXPECT_EQ(dispatch.back(), "-A SERVICE -j ACCEPT");
      EXPECT_THAT(dispatch, Contains("-A SERVICE -p tcp -m tcp --dport 22 -j SSH"));
      EXPECT_THAT(dispatch, Contains("-A SERVICE -p udp -m udp --dport 123 -j NTP"));
      const std::vector<std::string> ssh = VantorTest::chainRules(filter, "SSH");
      ASSERT_EQ(ssh.size(), 3u);
      EXPECT_THAT(ssh[0], HasSubstr(source(type, 3, 0)));
      EXPECT_EQ(ssh.back(), "-A SSH -j ACCEPT");
      // INPUT keeps only its own rules: the service named "input" has a
      // chain of its own.
      expectInputMatchesRecord(env, filter, 1, 2);
      for (const char* service : {"a-service-name-of-24-chr", "a-service-name-of-24-chs"}) {
        SCOPED_TRACE(service);
        const std::string svc = Vantor::globalServiceChainName(service);
        EXPECT_EQ(VantorTest::chainRules(filter, svc).back(), "-A " + svc + " -j DROP");
        for (const std::string& log :
             {std::string(Vantor::globalServicePermitLogChainName(service)),
              std::string(Vantor::globalServiceDenyLogChainName(service))}) {
          EXPECT_THAT(VantorTest::chainRules(filter, log),
                      testing::ElementsAre(HasSubstr("\"ACL:"), testing::StartsWith("-A " + log)));
        }
      }
      for (const std::string& chain : env.userChains("red")) {
        EXPECT_LE(chain.size(), Vantor::MAX_CHAIN_NAME_BYTES) << chain;
      }
      EXPECT_THAT(filter, HasSubstr("-A LOG_SERVICE_PERMIT -j SERVICE"));
      if (round == 0) counts = env.ruleCounts("red");
      EXPECT_EQ(env.ruleCounts("red"), counts);
    }
    const Zel::Ptr<Acl::ServiceAclVrfStatus> status = env->cpStatus->serviceAcl(L3::VrfName("red"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->serviceSize(), 5u);
  }
}

// A service added after start-up whose first text did not reach the kernel
// (refused: its namespace could not be entered; unknown: the tool failed)
// has no chains there: its next text declares them rather than flush them,
// and the retry leaves what a clean start with the service leaves.
TEST(IptablesKernelGlobal, FailedServiceTextIsDeclaredAgainAndTheRetryRestoresTheRuleSet) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  auto configure = [](KernelEnv& env) {
    env->perVrfModeIs(false);
    sourcesAclIs(*env, "default-control-plane-acl", 1, 2);
    sourcesAclIs(*env, "svc-acl", 3, 2);
    env->serviceIs("red", "ssh", 6, 22, 0, "svc-acl");
  };
  for (Acl::AclType type : kTypes) {
    KernelEnv clean(type);
    configure(clean);
    clean->serviceIs("red", "ntp", 17, 123, 0, "svc-acl");
    clean->programmer("red");
    clean.expectLoaded();
    const std::vector<std::string> expected = VantorTest::tableLines(clean.save("red"));
    ASSERT_THAT(VantorTest::chainRules(clean.save("red"), "NTP"), testing::Not(testing::IsEmpty()));
    for (const bool unknown : {false, true}) {
      SCOPED_TRACE(Acl::stringValue(type) + (unknown ? ", failing tool" : ", refused"));
      KernelEnv env(type);
      configure(env);
      Zel::Ptr<Vantor::Iptables> programmer = env->programmer("red");
      env.expectLoaded();
      env->serviceIs("red", "ntp", 17, 123, 0, "svc-acl");
      if (unknown) {
        env->restoreToolIs("/bin/false");
      } else {
        env->vrfNamespaceIs("red", env.ns("red") + "-missing");
      }
      programmer->doApplyGlobalServiceAcl(Zel::Name("ntp"));
      std::string why;
      ASSERT_FALSE(env->kernelWritesOk(&why)) << "the fault did not bite";
      EXPECT_TRUE(programmer->retryTimer().armed());
      env->vrfNamespaceIs("red", env.ns("red"));
      env->restoreToolIs("");  // forgets the failures so far
      programmer->doApplyGlobalServiceAcl(Zel::Name("ntp"));
      env.expectLoaded();
      // The retry timer's turn.
      programmer->handleRetry();
      env.expectLoaded();
      EXPECT_FALSE(programmer->retryTimer().armed());
      EXPECT_EQ(VantorTest::tableLines(env.save("red")), expected);
    }
  }
}

}  // namespace

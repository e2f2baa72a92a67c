#include "aclutils/KernelIptablesManager.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "support/KernelTest.h"
#include "support/NetnsHarness.h"
#include "zel/Trace.h"

namespace {

using AclUtils::KernelIptablesManager;
using VantorTest::chainRules;
using VantorTest::IpFamily;
using VantorTest::iptablesSave;
using VantorTest::tableLines;
using VantorTest::TestNetns;
using Lines = std::vector<std::string>;

struct Family {
  int aclType;
  IpFamily ip;
  const char* net;   // a documentation prefix of the family
  const char* tool;  // how the restore tool names itself in its messages
};

const Family kFamilies[] = {
    {0, IpFamily::ipv4, "192.0.2.0/24", "iptables-restore"},
    {1, IpFamily::ipv6, "2001:db8::/32", "ip6tables-restore"},
};

class KernelIptablesManagerTest : public ::testing::TestWithParam<Family> {
 protected:
  void SetUp() override {
    VANTOR_KERNEL_TEST_OR_SKIP();
    ns_ = std::make_unique<TestNetns>();
    manager_ = std::make_unique<KernelIptablesManager>(family().aclType, [this](const std::string& vrf) {
      return vrf == "red" ? ns_->name() : "vt-no-such-namespace";
    });
  }
  void TearDown() override {
    manager_.reset();
    ns_.reset();
  }

  const Family& family() const { return GetParam(); }
  std::string save(const std::string& table = "filter") const { return iptablesSave(ns_->name(), family().ip, table); }
  std::string rule(const std::string& chain) const {
    return "-A " + chain + " -s " + family().net + " -j ACCEPT";
  }

  std::unique_ptr<TestNetns> ns_;
  std::unique_ptr<KernelIptablesManager> manager_;
};

INSTANTIATE_TEST_SUITE_P(Families, KernelIptablesManagerTest, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return info.param.aclType == 0 ? "Ipv4" : "Ipv6"; });

TEST_P(KernelIptablesManagerTest, TextAppliesInTheVrfNamespaceOnly) {
  const std::string chain = "VT_" + std::to_string(::getpid());
  const std::string text = "*filter\n:" + chain + " -\n" + rule(chain) + "\n-A INPUT -j " + chain + "\nCOMMIT\n";
  ASSERT_TRUE(manager_->writeIptablesRules(text, "red")) << manager_->lastError();
  EXPECT_EQ(manager_->lastExitStatus(), 0);
  EXPECT_EQ(manager_->invocations(), 1u);
  EXPECT_EQ(tableLines(save()), (Lines{":INPUT ACCEPT", ":FORWARD ACCEPT", ":OUTPUT ACCEPT", ":" + chain + " -",
                                       "-A INPUT -j " + chain, rule(chain)}));
  EXPECT_EQ(iptablesSave("", family().ip).find(chain), std::string::npos);
}

TEST_P(KernelIptablesManagerTest, LaterTextsBuildOnWhatEarlierOnesLeft) {
  ASSERT_TRUE(manager_->writeIptablesRules("*raw\n-A PREROUTING -p udp --dport 3784 -j NOTRACK\nCOMMIT\n"
                                           "*filter\n:KEEP -\n" + rule("KEEP") + "\nCOMMIT\n",
                                           "red"));
  // Names neither the raw table nor KEEP's rules, and jumps to the chain
  // that the previous text created.
  ASSERT_TRUE(manager_->writeIptablesRules("*filter\n:NEXT -\n-A NEXT -j KEEP\n-I INPUT -j NEXT\nCOMMIT\n", "red"))
      << manager_->lastError();
  EXPECT_EQ(tableLines(save()), (Lines{":INPUT ACCEPT", ":FORWARD ACCEPT", ":OUTPUT ACCEPT", ":KEEP -", ":NEXT -",
                                       "-A INPUT -j NEXT", rule("KEEP"), "-A NEXT -j KEEP"}));
  EXPECT_EQ(chainRules(save("raw"), "PREROUTING"), (Lines{"-A PREROUTING -p udp -m udp --dport 3784 -j NOTRACK"}));
  EXPECT_EQ(manager_->invocations(), 2u);
}

TEST_P(KernelIptablesManagerTest, RejectedTextReportsTheToolAndChangesNothing) {
  ASSERT_TRUE(manager_->writeIptablesRules("*filter\n:KEEP -\n" + rule("KEEP") + "\nCOMMIT\n", "red"));
  const std::string before = save();
  Zel::TraceCapture capture;
  EXPECT_FALSE(manager_->writeIptablesRules("*filter\n-F KEEP\n-A NOSUCH -j ACCEPT\nCOMMIT\n", "red"));
  EXPECT_NE(manager_->lastExitStatus(), 0);
  const std::string message = std::string(family().tool) + ": line 3 failed";
  EXPECT_NE(manager_->lastError().find(message), std::string::npos) << manager_->lastError();
  EXPECT_TRUE(capture.contains(message, 0)) << capture.dump();
  EXPECT_EQ(capture.count("writeIptablesRules", 0), 1u);  // tried once, never again
  EXPECT_EQ(tableLines(save()), tableLines(before));
}

TEST_P(KernelIptablesManagerTest, LargeTextsNeitherDeadlockNorCrash) {
  std::string text = "*filter\n:BIG -\n";
  const int rules = 20000;
  for (int i = 0; i < rules; ++i) {
    text += "-A BIG -p tcp --dport " + std::to_string(1 + i) + " -j ACCEPT\n";
  }
  text += "COMMIT\n";
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(manager_->writeIptablesRules(text, "red")) << manager_->lastError();
  EXPECT_EQ(chainRules(save(), "BIG").size(), static_cast<size_t>(rules));
  // Rejected at its second line: the tool stops reading while most of the
  // megabyte is still unsent.
  EXPECT_FALSE(manager_->writeIptablesRules("*filter\n-A NOSUCH -j ACCEPT\n" + text, "red"));
  EXPECT_NE(manager_->lastError().find("line 2 failed"), std::string::npos) << manager_->lastError();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_P(KernelIptablesManagerTest, BadNamespaceNamesAreRefusedWithoutRunningAnything) {
  const std::string bad[] = {"..", ".", "a/b", "../../proc/1/ns/net", std::string("x\0y", 3), "nl\n"};
  for (const std::string& name : bad) {
    SCOPED_TRACE(name);
    KernelIptablesManager manager(family().aclType, [&name](const std::string&) { return name; });
    Zel::TraceCapture capture;
    EXPECT_FALSE(manager.writeIptablesRules("*filter\nCOMMIT\n", "red"));
    EXPECT_EQ(manager.invocations(), 0u);
    EXPECT_EQ(manager.lastExitStatus(), -1);
    EXPECT_TRUE(capture.contains("refused network namespace name", 0)) << capture.dump();
  }
  Zel::TraceCapture capture;
  EXPECT_FALSE(manager_->writeIptablesRules("*filter\nCOMMIT\n", "blue"));  // namespace does not exist
  EXPECT_EQ(manager_->invocations(), 0u);
  EXPECT_TRUE(capture.contains("cannot open network namespace", 0)) << capture.dump();
}

// The own-namespace cases run in a child that first moved into the test
// namespace, so the test never touches the host's tables.
TEST_P(KernelIptablesManagerTest, DefaultVrfAndDefaultNamespaceMeanOwnNamespace) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = ::open(("/var/run/netns/" + ns_->name()).c_str(), O_RDONLY);
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
      ::_exit(10);
    }
    int failures = 0;
    // VRF "default" and "" must not ask the resolver; "blue" resolves to "default".
    KernelIptablesManager manager(family().aclType, [](const std::string& vrf) {
      return vrf == "blue" ? std::string("default") : std::string("../refused");
    });
    const char* vrfs[] = {"default", "", "blue"};
    for (int i = 0; i < 3; ++i) {
      const std::string chain = "OWN" + std::to_string(i);
      failures += !manager.writeIptablesRules("*filter\n:" + chain + " -\nCOMMIT\n", vrfs[i]);
    }
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(tableLines(save()),
            (Lines{":INPUT ACCEPT", ":FORWARD ACCEPT", ":OUTPUT ACCEPT", ":OWN0 -", ":OWN1 -", ":OWN2 -"}));
}

}  // namespace

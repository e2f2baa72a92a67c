#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "aclutils/KernelIptablesManager.h"
#include "aclutils/TableSnapshot.h"
#include "netns/NetnsCommand.h"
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
using Outcome = AclUtils::IptablesManager::Outcome;

// A folder of its own for a test's programs, removed when it goes.
class ScratchDir {
 public:
  ScratchDir() {
    char name[] = "/tmp/vt-tools-XXXXXX";
    path_ = ::mkdtemp(name) ? name : "";
  }
  ~ScratchDir() {
    for (const std::string& file : files_) ::unlink(file.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  // An executable shell script of the given body.
  std::string script(const std::string& name, const std::string& body) {
    const std::string file = path_ + "/" + name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    ::chmod(file.c_str(), 0755);
    files_.push_back(file);
    return file;
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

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
    manager_ =
        std::make_unique<KernelIptablesManager>(family().aclType, [this](const std::string& vrf) {
          return vrf == "red" ? ns_->name() : "vt-no-such-namespace";
        });
  }
  void TearDown() override {
    manager_.reset();
    ns_.reset();
  }

  const Family& family() const { return GetParam(); }
  std::string save(const std::string& table = "filter") const {
    return iptablesSave(ns_->name(), family().ip, table);
  }
  std::string rule(const std::string& chain) const {
    return "-A " + chain + " -s " + family().net + " -j ACCEPT";
  }

  std::unique_ptr<TestNetns> ns_;
  std::unique_ptr<KernelIptablesManager> manager_;
};

INSTANTIATE_TEST_SUITE_P(Families, KernelIptablesManagerTest, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) {
                           return info.param.aclType == 0 ? "Ipv4" : "Ipv6";
                         });

TEST_P(KernelIptablesManagerTest, TextAppliesInTheVrfNamespaceOnly) {
  const std::string chain = "VT_" + std::to_string(::getpid());
  const std::string text =
      "*filter\n:" + chain + " -\n" + rule(chain) + "\n-A INPUT -j " + chain + "\nCOMMIT\n";
  ASSERT_TRUE(manager_->writeIptablesRules(text, "red")) << manager_->lastError();
  EXPECT_EQ(manager_->lastExitStatus(), 0);
  EXPECT_EQ(manager_->invocations(), 1u);
  EXPECT_EQ(tableLines(save()), (Lines{":INPUT ACCEPT", ":FORWARD ACCEPT", ":OUTPUT ACCEPT",
                                       ":" + chain + " -", "-A INPUT -j " + chain, rule(chain)}));
  EXPECT_EQ(iptablesSave("", family().ip).find(chain), std::string::npos);
}

TEST_P(KernelIptablesManagerTest, LaterTextsBuildOnWhatEarlierOnesLeft) {
  ASSERT_TRUE(
      manager_->writeIptablesRules("*raw\n-A PREROUTING -p udp --dport 3784 -j NOTRACK\nCOMMIT\n"
                                   "*filter\n:KEEP -\n" +
                                       rule("KEEP") + "\nCOMMIT\n",
                                   "red"));
  // Names neither the raw table nor KEEP's rules, and jumps to the chain
  // that the previous text created.
  ASSERT_TRUE(manager_->writeIptablesRules(
      "*filter\n:NEXT -\n-A NEXT -j KEEP\n-I INPUT -j NEXT\nCOMMIT\n", "red"))
      << manager_->lastError();
  EXPECT_EQ(tableLines(save()),
            (Lines{":INPUT ACCEPT", ":FORWARD ACCEPT", ":OUTPUT ACCEPT", ":KEEP -", ":NEXT -",
                   "-A INPUT -j NEXT", rule("KEEP"), "-A NEXT -j KEEP"}));
  EXPECT_EQ(chainRules(save("raw"), "PREROUTING"),
            (Lines{"-A PREROUTING -p udp -m udp --dport 3784 -j NOTRACK"}));
  EXPECT_EQ(manager_->invocations(), 2u);
}

TEST_P(KernelIptablesManagerTest, RejectedTextReportsTheToolAndChangesNothing) {
  ASSERT_TRUE(
      manager_->writeIptablesRules("*filter\n:KEEP -\n" + rule("KEEP") + "\nCOMMIT\n", "red"));
  const std::string before = save();
  Zel::TraceCapture capture;
  EXPECT_FALSE(
      manager_->writeIptablesRules("*filter\n-F KEEP\n-A NOSUCH -j ACCEPT\nCOMMIT\n", "red"));
  EXPECT_NE(manager_->lastExitStatus(), 0);
  const std::string message = std::string(family().tool) + ": line 3 failed";
  EXPECT_NE(manager_->lastError().find(message), std::string::npos) << manager_->lastError();
  EXPECT_TRUE(capture.contains(message, 0)) << capture.dump();
  EXPECT_EQ(capture.count("writeIptablesRules", 0), 1u);  // tried once, never again
  EXPECT_EQ(tableLines(save()), tableLines(before));
}

// The texts of a batch go to one run; a refused one is told apart from the
// texts before it (in force) and after it (run again, in force).
TEST_P(KernelIptablesManagerTest, BatchAppliesInOneRunAndAttributesARefusal) {
  const std::vector<std::string> texts = {
      "*filter\n:ONE -\n" + rule("ONE") + "\nCOMMIT\n",
      "*filter\n:TWO -\n" + rule("TWO") + "\nCOMMIT\n",
      "*filter\n:THREE -\n-A THREE -j NOSUCH\nCOMMIT\n",
      "*filter\n:FOUR -\n" + rule("FOUR") + "\nCOMMIT\n",
  };
  EXPECT_EQ(manager_->writeIptablesRulesBatch({texts[0], texts[1]}, "red"),
            (std::vector<Outcome>{Outcome::applied, Outcome::applied}));
  EXPECT_EQ(manager_->invocations(), 1u);
  Zel::TraceCapture capture;
  EXPECT_EQ(manager_->writeIptablesRulesBatch(
                {"*filter\n-F ONE\n-X ONE\nCOMMIT\n", texts[2], texts[3]}, "red"),
            (std::vector<Outcome>{Outcome::applied, Outcome::refused, Outcome::applied}));
  EXPECT_EQ(manager_->invocations(), 3u);
  EXPECT_TRUE(capture.contains("text 2 of 3 refused at its line 3", 0)) << capture.dump();
  const std::string filter = save();
  EXPECT_EQ(filter.find(":ONE "), std::string::npos);
  EXPECT_NE(filter.find(":TWO "), std::string::npos);
  EXPECT_EQ(filter.find(":THREE "), std::string::npos);
  EXPECT_NE(filter.find(":FOUR "), std::string::npos);
}

// A text that changes nothing runs no tool and is in force; in a batch it
// is left out of the tool's input without shifting the attribution of a
// refusal. A text the tool would refuse still goes to it.
TEST_P(KernelIptablesManagerTest, TextThatChangesNothingRunsNoTool) {
  ASSERT_TRUE(
      manager_->writeIptablesRules("*filter\n:KEEP -\n" + rule("KEEP") + "\nCOMMIT\n", "red"));
  const std::string before = save();
  EXPECT_TRUE(manager_->writeIptablesRules("*filter\nCOMMIT\n", "red"));
  EXPECT_EQ(manager_->writeIptablesRulesBatch(
                {"*raw\nCOMMIT\n*filter\nCOMMIT\n", "*filter\nCOMMIT\n"}, "red"),
            (std::vector<Outcome>{Outcome::applied, Outcome::applied}));
  EXPECT_EQ(manager_->invocations(), 1u);
  EXPECT_EQ(manager_->lastExitStatus(), -1);
  EXPECT_EQ(tableLines(save()), tableLines(before));

  Zel::TraceCapture capture;
  EXPECT_EQ(manager_->writeIptablesRulesBatch(
                {"*filter\nCOMMIT\n", "*filter\n:ONE -\nCOMMIT\n", "*filter\nCOMMIT\n",
                 "*filter\n-A NOSUCH -j ACCEPT\nCOMMIT\n", "*filter\n:TWO -\nCOMMIT\n"},
                "red"),
            (std::vector<Outcome>{Outcome::applied, Outcome::applied, Outcome::applied,
                                  Outcome::refused, Outcome::applied}));
  EXPECT_TRUE(capture.contains("text 4 of 5 refused at its line 2", 0)) << capture.dump();
  EXPECT_EQ(manager_->invocations(), 3u);
  EXPECT_NE(save().find(":TWO "), std::string::npos);

  for (const char* text : {"*filter\n", "*nosuch\nCOMMIT\n"}) {
    SCOPED_TRACE(text);
    const uint64_t runs = manager_->invocations();
    EXPECT_FALSE(manager_->writeIptablesRules(text, "red"));
    EXPECT_EQ(manager_->invocations(), runs + 1);
  }
}

TEST(KernelIptablesManagerText, ChangesNothingOnlyForClosedEmptySections) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},
      {"*filter\nCOMMIT\n", true},
      {"*raw\nCOMMIT\n*mangle\n\n# nothing\nCOMMIT\n*filter\r\nCOMMIT", true},
      {"*filter\n-F\nCOMMIT\n", false},
      {"*filter\n:A -\nCOMMIT\n", false},
      {"*filter\n", false},
      {"*filter\n*raw\nCOMMIT\n", false},
      {"COMMIT\n", false},
      {"*nat\nCOMMIT\n", false},
      {"*filterx\nCOMMIT\n", false},
  };
  for (const auto& [text, nothing] : cases) {
    EXPECT_EQ(KernelIptablesManager::changesNothing(text), nothing) << text;
  }
}

TEST(KernelIptablesManagerText, TablesOfATextInOrderEachOnce) {
  const struct {
    std::string text;
    std::vector<std::string> tables;
  } cases[] = {
      {"", {}},
      {"*filter\n-A INPUT -j ACCEPT\nCOMMIT\n", {"filter"}},
      {"*raw\n-F\nCOMMIT\n*mangle\n-F\nCOMMIT\n*filter\n-F\nCOMMIT\n*raw\r\nCOMMIT\r\n",
       {"raw", "mangle", "filter"}},
      {"# *nat\n*\n-A INPUT -m comment --comment \"*x\"\n*mangle", {"mangle"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AclUtils::tablesOfText(c.text), c.tables) << c.text;
  }
}

// A tool that hangs is killed at the time limit; one that fails without
// naming a line may have stopped anywhere. When the tables read as they did
// before the run, nothing applied: the texts are refused. When they do not
// (the real tool ran, then the script failed), the outcome is unknown.
TEST_P(KernelIptablesManagerTest, HangingOrSilentToolIsRefusedUnlessTheTablesChanged) {
  ScratchDir dir;
  struct Case {
    std::string tool;
    bool hangs;
    Outcome outcome;
  };
  // Counters go on counting while a tool runs: they are no change.
  const std::string loopback = family().aclType == 0 ? "127.0.0.1" : "::1";
  const Case cases[] = {
      {"/bin/false", false, Outcome::refused},
      {dir.script("traffic",
                  "cat > /dev/null; ip link set lo up; /usr/bin/bash -c 'echo x > "
                  "/dev/udp/" +
                      loopback + "/9'; exit 1"),
       false, Outcome::refused},
      {dir.script("hang", "exec /bin/sleep 60"), true, Outcome::refused},
      {dir.script("half", KernelIptablesManager::restoreTool(family().aclType) + " \"$@\"; exit 1"),
       false, Outcome::unknown},
  };
  ASSERT_TRUE(manager_->writeIptablesRules("*filter\n:A -\n-A OUTPUT -j A\nCOMMIT\n", "red"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    std::vector<KernelIptablesManager::Report> reports;
    manager_->outcomeObserverIs(
        [&](const KernelIptablesManager::Report& r) { reports.push_back(r); });
    manager_->restoreToolIs(c.tool);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(
        manager_->writeIptablesRulesBatch(
            {"*filter\n:B -\nCOMMIT\n", "*raw\n:C -\nCOMMIT\n*filter\n:D -\nCOMMIT\n"}, "red"),
        (std::vector<Outcome>{c.outcome, c.outcome}));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_NE(manager_->lastExitStatus(), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].outcome, c.outcome);
    EXPECT_EQ(reports[0].failedLine, 0u);
    if (c.hangs) {
      EXPECT_EQ(manager_->lastExitStatus(), 128 + SIGKILL);
      EXPECT_NE(manager_->lastError().find("killed after"), std::string::npos)
          << manager_->lastError();
      EXPECT_GE(took, Mivo::NetnsCommand::kTimeLimit);
      // Its end is told by the signal, not by the clock: a tool left alone
      // would have slept its 60 s and exited 0.
    }
    manager_->outcomeObserverIs(nullptr);
    manager_->restoreToolIs("");
    // What the half-run tool left is taken away for the next case.
    EXPECT_TRUE(manager_->writeIptablesRules(
        "*raw\n-F\n-X\nCOMMIT\n*filter\n-F\n-X\n:A -\n-A OUTPUT -j A\nCOMMIT\n", "red"))
        << manager_->lastError();
  }
  EXPECT_TRUE(manager_->writeIptablesRules("*filter\n:E -\nCOMMIT\n", "red"))
      << manager_->lastError();
}

// A stop asked while the tool hangs ends it at once; from then on no tool
// starts. What the texts did is unknown.
TEST_P(KernelIptablesManagerTest, AStopKillsTheRunningToolAndStartsNoOther) {
  ScratchDir dir;
  const std::string started = "/tmp/vt-started-" + std::to_string(::getpid());
  ::unlink(started.c_str());
  manager_->restoreToolIs(
      dir.script("hang", "cat > /dev/null; : > " + started + "; exec /bin/sleep 60"));
  auto stop = std::make_shared<Mivo::StopRequest>(::eventfd(0, EFD_CLOEXEC));
  manager_->stopRequestIs(stop);
  std::vector<Outcome> told;
  manager_->outcomeObserverIs(
      [&](const KernelIptablesManager::Report& r) { told.push_back(r.outcome); });
  std::thread asker([&] {
    for (int i = 0; i < 2000 && ::access(started.c_str(), F_OK) != 0; ++i) ::usleep(5 * 1000);
    const uint64_t one = 1;
    EXPECT_EQ(::write(stop->descriptor(), &one, sizeof one), ssize_t(sizeof one));
  });
  const auto start = std::chrono::steady_clock::now();
  const std::vector<Outcome> outcomes = manager_->writeIptablesRulesBatch(
      {"*filter\n:A -\nCOMMIT\n", "*filter\n:B -\nCOMMIT\n"}, "red");
  const auto took = std::chrono::steady_clock::now() - start;
  asker.join();
  ::unlink(started.c_str());
  EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::unknown, Outcome::unknown}));
  EXPECT_LT(took, Mivo::NetnsCommand::kTimeLimit);
  EXPECT_EQ(manager_->lastExitStatus(), 128 + SIGKILL);
  EXPECT_NE(manager_->lastError().find("killed at the agent's stop"), std::string::npos)
      << manager_->lastError();
  EXPECT_EQ(manager_->invocations(), 1u);
  manager_->restoreToolIs("");
  EXPECT_FALSE(manager_->writeIptablesRules("*filter\n:C -\nCOMMIT\n", "red"));
  EXPECT_EQ(manager_->invocations(), 1u);
  EXPECT_EQ(told, (std::vector<Outcome>{Outcome::unknown, Outcome::unknown}));
  EXPECT_EQ(iptablesSave(ns_->name(), family().ip).find(":C"), std::string::npos);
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
  EXPECT_NE(manager_->lastError().find("line 2 failed"), std::string::npos)
      << manager_->lastError();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_P(KernelIptablesManagerTest, BadNamespaceNamesAreRefusedWithoutRunningAnything) {
  const std::string bad[] = {"..",  ".", "a/b", "../../proc/1/ns/net", std::string("x\0y", 3),
                             "nl\n"};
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
  EXPECT_FALSE(
      manager_->writeIptablesRules("*filter\nCOMMIT\n", "blue"));  // namespace does not exist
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
    // VRF "default" and "" must not ask the resolver.
    KernelIptablesManager manager(family().aclType,
                                  [](const std::string&) { return std::string("../refused"); });
    const char* vrfs[] = {"default", ""};
    for (int i = 0; i < 2; ++i) {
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
            (Lines{":INPUT ACCEPT", ":FORWARD ACCEPT", ":OUTPUT ACCEPT", ":OWN0 -", ":OWN1 -"}));
}

// Only the VRF "default" is the own namespace: another VRF that resolves to
// "" (one the resolver no longer knows), to "default", or to a second name
// of the own namespace has its text refused. Run in a child inside the test
// namespace, with the tool replaced by one that only says it ran, so that
// nothing could ever reach the host's tables.
TEST_P(KernelIptablesManagerTest, OtherVrfsNeverApplyInTheOwnNamespace) {
  const VantorTest::NetnsAlias alias(VantorTest::NetnsAlias::fileOf(*ns_));
  ScratchDir dir;
  const std::string ran = dir.script("ran", "echo ran");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = ::open(("/var/run/netns/" + ns_->name()).c_str(), O_RDONLY);
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) ::_exit(100);
    int applied = 0;
    const std::pair<const char*, std::string> cases[] = {
        {"gone", ""}, {"blue", "default"}, {"alias", alias.name()}};
    for (const auto& [vrf, ns] : cases) {
      KernelIptablesManager manager(family().aclType, [ns = ns](const std::string&) { return ns; });
      manager.restoreToolIs(ran);
      applied += manager.writeIptablesRules("*filter\n:X -\nCOMMIT\n", vrf);
      applied += manager.invocations() != 0;
      applied += manager.writeIptablesRules("*filter\nCOMMIT\n", vrf);
    }
    ::_exit(applied);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Two VRFs whose namespaces are one under two names: the second to write is
// refused, naming the first, until the first's manager goes.
TEST_P(KernelIptablesManagerTest, OneNamespaceUnderTwoNamesServesOneVrf) {
  const VantorTest::NetnsAlias alias(VantorTest::NetnsAlias::fileOf(*ns_));
  auto claims = std::make_shared<Mivo::NamespaceClaims>();
  auto resolve = [&](const std::string& vrf) { return vrf == "red" ? ns_->name() : alias.name(); };
  auto red = std::make_unique<KernelIptablesManager>(family().aclType, resolve, claims);
  KernelIptablesManager zeta(family().aclType, resolve, claims);
  ASSERT_TRUE(red->writeIptablesRules("*filter\n:RED -\nCOMMIT\n", "red")) << red->lastError();
  Zel::TraceCapture capture;
  EXPECT_FALSE(zeta.writeIptablesRules("*filter\n-F RED\n-X RED\nCOMMIT\n", "zeta"));
  EXPECT_EQ(zeta.invocations(), 0u);
  EXPECT_NE(zeta.lastError().find("is that of VRF \"red\""), std::string::npos) << zeta.lastError();
  EXPECT_NE(save().find(":RED"), std::string::npos);
  // The other family's manager of red shares its claim.
  auto redOther = std::make_unique<KernelIptablesManager>(1 - family().aclType, resolve, claims);
  EXPECT_TRUE(redOther->writeIptablesRules("*filter\nCOMMIT\n", "red")) << redOther->lastError();
  red.reset();
  EXPECT_FALSE(zeta.writeIptablesRules("*filter\nCOMMIT\n", "zeta"));
  redOther.reset();
  EXPECT_TRUE(zeta.writeIptablesRules("*filter\n-F RED\n-X RED\nCOMMIT\n", "zeta"))
      << zeta.lastError();
}

// Every run, and every text refused before one, is told to the observer:
// the VRF, the family, the outcome, the reason, the line refused and whether
// the namespace is missing; so is the caller's word on its rule set.
TEST_P(KernelIptablesManagerTest, ObserverHearsEveryOutcomeWithTheRefusedLine) {
  std::vector<KernelIptablesManager::Report> reports;
  manager_->outcomeObserverIs(
      [&](const KernelIptablesManager::Report& r) { reports.push_back(r); });
  EXPECT_FALSE(manager_->writeIptablesRules("*filter\n:A -\n-A NOSUCH -j ACCEPT\nCOMMIT\n", "red"));
  EXPECT_FALSE(manager_->writeIptablesRules("*filter\nCOMMIT\n", "blue"));
  EXPECT_TRUE(manager_->writeIptablesRules("*filter\n:A -\nCOMMIT\n", "red"));
  manager_->ruleSetRetryFailed("red", 3);
  manager_->ruleSetApplied("");
  ASSERT_EQ(reports.size(), 5u);
  using Event = KernelIptablesManager::Report::Event;
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(reports[i].event, Event::run);
  EXPECT_FALSE(reports[0].namespaceMissing);
  EXPECT_TRUE(reports[1].namespaceMissing);
  EXPECT_EQ(reports[3].event, Event::ruleSetRetryFailed);
  EXPECT_EQ(reports[3].vrfName, "red");
  EXPECT_EQ(reports[3].tries, 3u);
  EXPECT_EQ(reports[4].event, Event::ruleSetApplied);
  EXPECT_EQ(reports[4].vrfName, "default");
  EXPECT_EQ(reports[4].outcome, Outcome::applied);
  EXPECT_EQ(reports[0].vrfName, "red");
  EXPECT_EQ(reports[0].aclType, family().aclType);
  EXPECT_EQ(reports[0].outcome, Outcome::refused);
  EXPECT_EQ(reports[0].failedLine, 3u);
  EXPECT_EQ(reports[0].failedText, "-A NOSUCH -j ACCEPT");
  EXPECT_NE(reports[0].reason.find("failed with status"), std::string::npos) << reports[0].reason;
  EXPECT_EQ(reports[1].outcome, Outcome::refused);
  EXPECT_NE(reports[1].reason.find("cannot open network namespace"), std::string::npos);
  EXPECT_EQ(reports[2].outcome, Outcome::applied);
  EXPECT_EQ(reports[2].reason, "");
}

}  // namespace

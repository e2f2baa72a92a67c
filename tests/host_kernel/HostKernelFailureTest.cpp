// What the user of the host sees of a failed apply: per VRF and family, one
// timed line on standard error when its rules start failing, naming the
// reason and the line refused, one for each retry that fails again with the
// tries so far, and one when a whole rule set of it applies again; a VRF
// namespace that does not exist yet is one warning. A tool that fails
// without changing anything makes no fresh start of the tables. The
// host runs for real in test namespaces; the restore tool it runs is, in a
// mount namespace of its own, a script that refuses, fails or hangs when
// told to and otherwise runs a copy of the installed tool.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "HostKernelFiles.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace VantorTest {
namespace {

using nlohmann::json;

using Mode = ScriptedRestoreTools::Mode;

struct Namespaces {
  TestNetns agent_;
  TestNetns red_;
};

class FailingHost : private Namespaces, public StateFileHost {
 public:
  explicit FailingHost(const ScriptedRestoreTools& tools)
      : StateFileHost(agent_.name(), labWithRed(red_.name()), "Acl/0", {}, tools.binds()) {}

  // Edits cp-web (both VRFs rebuild their IPv4 rule sets) and reloads.
  void editCpWeb(const std::string& port) {
    state()["acl/config"]["ip"]["acls"]["cp-web"]["rules"]["10"]["dport"] = "eq " + port;
    signalReload();
  }
  const std::string& agentNamespace() const { return agent_.name(); }
};

// Whether `line` is `rest` after the time and the program's name, as the
// log lines begin.
bool isTimed(const std::string& line, const std::string& rest) {
  static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} vantor-host: )");
  std::smatch m;
  return std::regex_search(line, m, stamp, std::regex_constants::match_continuous) &&
         line.compare(m.length(), rest.size(), rest) == 0;
}

std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(part) != std::string::npos) out.push_back(line);
  }
  return out;
}

// Waits (bounded) until standard error holds every part.
bool errorsHold(const StateFileHost& host, const std::vector<std::string>& parts) {
  for (int i = 0; i < 400; ++i) {
    const std::string err = host.errors();
    bool all = true;
    for (const std::string& p : parts) all = all && err.find(p) != std::string::npos;
    if (all) return true;
    usleep(50 * 1000);
  }
  return false;
}

TEST(HostKernelFailures, EveryFailedApplyIsALineOnStandardErrorAndSoIsTheRecovery) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  if (systemTool("iptables-legacy-restore").empty()) {
    GTEST_SKIP() << "iptables-legacy-restore is not installed";
  }
  struct Case {
    const char* what;
    Mode mode;
    std::string kind;    // "(refused)" or "(outcome unknown)"
    std::string reason;  // a part of every line's reason
  };
  // The failing and the hanging tool change nothing: the tables read as
  // before, so their texts are refused too.
  const Case cases[] = {
      {"refuse", Mode::refuse, "(refused)",
       "failed with status 1: iptables-legacy-restore: line 2 failed; "
       "refused line 2: "},
      {"fail", Mode::fail, "(refused)", "failed with status 3"},
      {"hang", Mode::hang, "(refused)", "killed after 5000 ms without ending"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedRestoreTools tools;
    FailingHost host(tools);
    ASSERT_FALSE(host.settledStatus().is_null()) << host.errors();
    EXPECT_EQ(host.errors().find("rules not applied"), std::string::npos) << host.errors();

    tools.set("iptables-legacy-restore", c.mode);
    host.editCpWeb("443");
    const std::string prefix = "rules not applied " + c.kind + ": ";
    ASSERT_TRUE(errorsHold(host, {"VRF default ipv4: " + prefix, "VRF red ipv4: " + prefix}))
        << host.errors();
    const std::vector<std::string> lines = linesWith(host.errors(), "rules not applied");
    EXPECT_EQ(lines.size(), 2u) << host.errors();
    for (const std::string& l : lines) {
      const bool ofVrf =
          isTimed(l, "VRF default ipv4: " + prefix) || isTimed(l, "VRF red ipv4: " + prefix);
      EXPECT_TRUE(ofVrf) << l;
      EXPECT_NE(l.find(prefix + "/usr/sbin/iptables-legacy-restore "), std::string::npos) << l;
      EXPECT_NE(l.find(c.reason), std::string::npos) << l;
      if (c.mode == Mode::refuse) {
        EXPECT_GT(l.size(), l.find(c.reason) + c.reason.size()) << l;
      }
    }

    tools.set("iptables-legacy-restore", Mode::real);
    host.editCpWeb("8443");
    ASSERT_TRUE(errorsHold(host, {"vantor-host: VRF default ipv4: rules applied again",
                                  "vantor-host: VRF red ipv4: rules applied again"}))
        << host.errors();
    for (const std::string& l : linesWith(host.errors(), "applied again")) {
      EXPECT_TRUE(isTimed(l, "VRF default ipv4: rules applied again") ||
                  isTimed(l, "VRF red ipv4: rules applied again"))
          << l;
    }
    EXPECT_EQ(linesWith(host.errors(), "ipv6").size(), 0u) << host.errors();
    EXPECT_EQ(host.stop(), 0) << host.errors();
  }
}

// A VRF namespace that is not there yet: one warning at load, not repeated
// on a reload or a retry while it is still missing, and no line of failed
// applies (its texts wait for it, and the trace says why each failed); the
// host runs on and stops with 0.
TEST(HostKernelFailures, AMissingVrfNamespaceIsOneWarningAndNoFailureLines) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  TestNetns agent;
  const std::string missing = "vt-" + std::to_string(::getpid()) + "-missing";
  StateFileHost host(agent.name(), labWithRed(missing), "Acl/0");
  const std::string warning = "vantor-host: warning: " + host.statePath() +
                              ": VRF 'red': " + "network namespace '" + missing +
                              "' does not exist (yet)";
  ASSERT_TRUE(errorsHold(host, {warning})) << host.errors();
  // Both families' first texts and first retries have failed by then.
  const std::string refusal = "cannot open network namespace \"" + missing + "\"";
  std::string trace;
  auto refusals = [&] {
    size_t n = 0;
    for (size_t at = trace.find(refusal); at != std::string::npos; at = trace.find(refusal, at + 1))
      ++n;
    return n;
  };
  for (int i = 0; i < 400 && refusals() < 4; ++i) {
    trace += host.traceSinceLast();
    usleep(50 * 1000);
  }
  EXPECT_GE(refusals(), 4u) << trace;
  host.state()["acl/config"]["ip"]["acls"]["cp-web"]["rules"]["10"]["dport"] = "eq 443";
  host.signalReload();
  ASSERT_FALSE(host.settledStatus().is_null()) << host.errors();
  EXPECT_EQ(linesWith(host.errors(), "does not exist (yet)").size(), 1u) << host.errors();
  EXPECT_EQ(linesWith(host.errors(), "VRF red").size(), 0u) << host.errors();
  EXPECT_EQ(linesWith(host.errors(), "VRF default").size(), 0u) << host.errors();
  EXPECT_EQ(host.stop(), 0) << host.errors();
}

// A tool that refuses every text, for good: each VRF and family that fails
// says so once, then once per retry with the tries so far (consecutive:
// one line a retry, however many texts it holds), all timed; no line ever
// says its rules applied again.
TEST(HostKernelFailures, ATextRefusedForGoodIsOneLineThenOnePerRetryAndNeverAppliedAgain) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  if (systemTool("iptables-legacy-restore").empty()) {
    GTEST_SKIP() << "iptables-legacy-restore is not installed";
  }
  ScriptedRestoreTools tools;
  FailingHost host(tools);
  ASSERT_FALSE(host.settledStatus().is_null()) << host.errors();
  tools.set("iptables-legacy-restore", Mode::refuse);
  host.editCpWeb("443");
  // Retries come 0.5 s, 1 s and 2 s apart.
  ASSERT_TRUE(errorsHold(host, {"VRF default ipv4: rules still not applied after 4 tries",
                                "VRF red ipv4: rules still not applied after 4 tries"}))
      << host.errors();
  const std::string errors = host.errors();
  EXPECT_EQ(errors.find("applied again"), std::string::npos) << errors;
  for (const std::string vrf : {"VRF default ipv4: ", "VRF red ipv4: "}) {
    const std::vector<std::string> lines = linesWith(errors, vrf);
    ASSERT_GE(lines.size(), 4u) << errors;
    EXPECT_TRUE(isTimed(lines[0], vrf + "rules not applied (refused): ")) << lines[0];
    for (size_t i = 1; i < lines.size(); ++i) {
      EXPECT_TRUE(isTimed(
          lines[i], vrf + "rules still not applied after " + std::to_string(i + 1) + " tries"))
          << lines[i];
    }
  }
  EXPECT_EQ(linesWith(errors, "ipv6").size(), 0u) << errors;
  EXPECT_EQ(host.stop(), 0) << host.errors();
}

// Five reloads while the tool fails without a word (and changes nothing):
// every text is known not to have applied, so no rebuild starts the tables
// afresh (which would open them for a moment); once the tool works, the
// ordinary retry applies the last rule set.
TEST(HostKernelFailures, AToolFailingForAWhileNeverStartsTheTablesAfresh) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  if (systemTool("iptables-legacy-restore").empty()) {
    GTEST_SKIP() << "iptables-legacy-restore is not installed";
  }
  ScriptedRestoreTools tools;
  FailingHost host(tools);
  ASSERT_FALSE(host.settledStatus().is_null()) << host.errors();
  std::string trace = host.traceSinceLast();
  tools.set("iptables-legacy-restore", Mode::fail);
  for (int reload = 0; reload < 5; ++reload) {
    host.editCpWeb(std::to_string(4400 + reload));
    // Both VRFs have tried this rule set.
    std::string since;
    for (int i = 0; i < 400; ++i) {
      since += host.traceSinceLast();
      const std::string as = "the tables are as before the run";
      const size_t first = since.find(as);
      if (first != std::string::npos && since.find(as, first + 1) != std::string::npos) break;
      usleep(50 * 1000);
    }
    trace += since;
  }
  tools.set("iptables-legacy-restore", Mode::real);
  ASSERT_TRUE(errorsHold(
      host, {"VRF default ipv4: rules applied again", "VRF red ipv4: rules applied again"}))
      << host.errors();
  trace += host.traceSinceLast();
  EXPECT_EQ(trace.find("starting the tables afresh"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("are not known"), std::string::npos) << trace;
  EXPECT_TRUE(holdsLine(bothFamilies(host.agentNamespace()), "--dport 4404")) << host.errors();
  EXPECT_EQ(linesWith(host.errors(), "rules not applied").size(), 2u) << host.errors();
  EXPECT_EQ(host.stop(), 0) << host.errors();
}

}  // namespace
}  // namespace VantorTest

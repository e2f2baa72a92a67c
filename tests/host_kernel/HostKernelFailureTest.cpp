// What the user of the host sees of a failed apply: one line on standard
// error for every apply the kernel did not take, naming the VRF, the family,
// the reason and the line refused, and one line when that VRF and family
// apply again; a VRF namespace that does not exist yet is one warning. The
// host runs for real in test namespaces; the restore tool it runs is, in a
// mount namespace of its own, a script that refuses, fails or hangs when
// told to and otherwise runs a copy of the installed tool.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>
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
};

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
  const Case cases[] = {
      {"refuse", Mode::refuse, "(refused)",
       "failed with status 1: iptables-legacy-restore: line 2 failed; "
       "refused line 2: "},
      {"fail", Mode::fail, "(outcome unknown)", "failed with status 3"},
      {"hang", Mode::hang, "(outcome unknown)", "killed after 5000 ms without ending"},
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
    for (const std::string& l : linesWith(host.errors(), "rules not applied")) {
      const bool ofVrf = l.starts_with("vantor-host: VRF default ipv4: " + prefix) ||
                         l.starts_with("vantor-host: VRF red ipv4: " + prefix);
      EXPECT_TRUE(ofVrf) << l;
      EXPECT_NE(l.find(prefix + "/usr/sbin/iptables-legacy-restore "), std::string::npos) << l;
      EXPECT_NE(l.find(c.reason), std::string::npos) << l;
      if (c.kind == "(refused)") {
        EXPECT_GT(l.size(), l.find(c.reason) + c.reason.size()) << l;
      }
    }

    tools.set("iptables-legacy-restore", Mode::real);
    host.editCpWeb("8443");
    ASSERT_TRUE(errorsHold(host, {"vantor-host: VRF default ipv4: rules applied again",
                                  "vantor-host: VRF red ipv4: rules applied again"}))
        << host.errors();
    EXPECT_EQ(linesWith(host.errors(), "ipv6").size(), 0u) << host.errors();
    EXPECT_EQ(host.stop(), 0) << host.errors();
  }
}

// A VRF namespace that is not there yet: one warning at load, not repeated
// on a reload while it is still missing; the VRF's texts fail, each failure
// a line; the host runs on and stops with 0.
TEST(HostKernelFailures, AMissingVrfNamespaceIsOneWarningAndItsTextsFailVisibly) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  TestNetns agent;
  const std::string missing = "vt-" + std::to_string(::getpid()) + "-missing";
  StateFileHost host(agent.name(), labWithRed(missing), "Acl/0");
  const std::string warning = "vantor-host: warning: " + host.statePath() +
                              ": VRF 'red': " + "network namespace '" + missing +
                              "' does not exist (yet)";
  ASSERT_TRUE(errorsHold(host, {warning, "VRF red ipv4: rules not applied (refused): ",
                                "VRF red ipv6: rules not applied (refused): "}))
      << host.errors();
  EXPECT_NE(host.errors().find("cannot open network namespace \"" + missing + "\""),
            std::string::npos)
      << host.errors();
  host.state()["acl/config"]["ip"]["acls"]["cp-web"]["rules"]["10"]["dport"] = "eq 443";
  host.signalReload();
  ASSERT_FALSE(host.settledStatus().is_null()) << host.errors();
  EXPECT_EQ(linesWith(host.errors(), "does not exist (yet)").size(), 1u) << host.errors();
  EXPECT_EQ(linesWith(host.errors(), "VRF default").size(), 0u) << host.errors();
  EXPECT_EQ(host.stop(), 0) << host.errors();
}

}  // namespace
}  // namespace VantorTest

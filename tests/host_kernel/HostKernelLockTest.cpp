// One applying host per network namespace: a second one there refuses to
// start, naming the namespace and the first host; dry runs are not held. A
// VRF's namespace counts as the host's: a second host naming it for a VRF,
// or running in it, refuses to start, and a reload naming it is refused.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HostKernelFiles.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace VantorTest {
namespace {

// The hosts run here write no ring-buffer trace file.
const bool kNoTraceFile = setenv("TELLMARK_DISABLE", "1", 1) == 0;

TEST(HostKernelLock, ASecondHostInTheSameNamespaceRefusesToStart) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  TestNetns agentNs;
  TestNetns redNs;
  TestNetns otherNs;
  TestNetns otherRedNs;
  StateFileHost first(agentNs.name(), labWithRed(redNs.name()), "Vantor/8");
  ASSERT_FALSE(first.settledStatus().is_null()) << first.errors();

  TempDir dir;
  const std::string statePath = labWithRedIn(dir, redNs.name());
  const RunResult second =
      runIn(agentNs.name(), {VANTOR_HOST_PATH, "--state", statePath, "--run-for", "0"});
  EXPECT_EQ(second.exitStatus, 2) << second.err;
  EXPECT_NE(second.err.find("network namespace '" + agentNs.name() + "'"), std::string::npos)
      << second.err;
  EXPECT_NE(second.err.find("already has a vantor-host applying in it, process " +
                            std::to_string(first.pid()) + " "),
            std::string::npos)
      << second.err;
  EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;
  EXPECT_EQ(second.out, "");
  // The first runs on, alone.
  EXPECT_EQ(kill(first.pid(), 0), 0);

  // A dry run applies nothing and is not held; a host in another namespace
  // has a lock of its own.
  const RunResult dry = runIn(
      agentNs.name(), {VANTOR_HOST_PATH, "--state", statePath, "--dry-run", "--run-for", "0"});
  EXPECT_EQ(dry.exitStatus, 0) << dry.err;
  TempDir otherDir;
  const std::string otherState = labWithRedIn(otherDir, otherRedNs.name());
  const RunResult elsewhere =
      runIn(otherNs.name(), {VANTOR_HOST_PATH, "--state", otherState, "--run-for", "0"});
  EXPECT_EQ(elsewhere.exitStatus, 0) << elsewhere.err;
  EXPECT_EQ(first.errors().find("already has a vantor-host"), std::string::npos) << first.errors();

  // Once the first has ended, the namespace is free again.
  EXPECT_EQ(first.stop(), 0) << first.errors();
  const RunResult after =
      runIn(agentNs.name(), {VANTOR_HOST_PATH, "--state", statePath, "--run-for", "0"});
  EXPECT_EQ(after.exitStatus, 0) << after.err;
}

// What a host refused for another's VRF namespace says: the namespace and
// the holder.
std::string heldText(const TestNetns& ns, pid_t holder) {
  return "network namespace '" + ns.name() + "' (net:[" + std::to_string(ns.inode()) +
         "]) already has a vantor-host applying in it, " + "process " + std::to_string(holder) +
         " ";
}

TEST(HostKernelLock, ASecondHostNamingAnotherHostsVrfNamespaceRefusesToStart) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  TestNetns agentNs, redNs, otherNs, otherRedNs;
  StateFileHost first(agentNs.name(), labWithRed(redNs.name()), "Vantor/8");
  ASSERT_FALSE(first.settledStatus().is_null()) << first.errors();
  const std::vector<std::string> redRules = bothFamilies(redNs.name());
  ASSERT_TRUE(holdsLine(redRules, "cp-web"));
  struct Case {
    const char* what;
    const TestNetns& runsIn;
    const TestNetns& red;
    std::string field;
    // The second host's namespace that the first does not program.
    const TestNetns& untouched;
  };
  const Case cases[] = {
      {"red's namespace as its own VRF's", otherNs, redNs,
       "cell/1/ip/vrf/status/local.red.networkNamespace: ", otherNs},
      {"running in red's namespace", redNs, otherRedNs, "", otherRedNs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const RunResult second =
        runIn(c.runsIn.name(),
              {VANTOR_HOST_PATH, "--state", labWithRedIn(dir, c.red.name()), "--run-for", "0"});
    EXPECT_EQ(second.exitStatus, 2) << second.err;
    EXPECT_NE(second.err.find(c.field + heldText(redNs, first.pid())), std::string::npos)
        << second.err;
    EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;
    EXPECT_EQ(bothFamilies(redNs.name()), redRules);
    EXPECT_FALSE(holdsLine(bothFamilies(c.untouched.name()), "cp-web"));
  }
  EXPECT_EQ(first.stop(), 0) << first.errors();
}

// A first host programming red in its namespace, and what it wrote there;
// the namespaces of a second one beside.
struct FirstHost {
  TestNetns agentNs, redNs, otherNs, otherRedNs;
  std::unique_ptr<StateFileHost> host =
      std::make_unique<StateFileHost>(agentNs.name(), labWithRed(redNs.name()), "Acl/0");
  const pid_t pid = host->pid();
  const bool settled = !host->settledStatus().is_null();
  const std::vector<std::string> redRules = bothFamilies(redNs.name());

  // Stops it; its exit status.
  int stop() {
    const int status = host->stop();
    host.reset();
    return status;
  }
};

// Waits up to ten seconds for the host to say `text`; true once it did.
bool says(const StateFileHost& host, const std::string& text) {
  for (int i = 0; i < 200; ++i) {
    if (host.errors().find(text) != std::string::npos) return true;
    usleep(50 * 1000);
  }
  return false;
}

// A reload adding a VRF in the first host's VRF namespace is refused, the
// running state kept; once the first host has ended, the same reload applies.
TEST(HostKernelLock, AReloadNamingAnotherHostsVrfNamespaceIsRefused) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  FirstHost first;
  ASSERT_TRUE(first.settled) << first.host->errors();
  const TestNetns& redNs = first.redNs;
  StateFileHost second(first.otherNs.name(), labWithRed(first.otherRedNs.name()), "Acl/0,8");
  ASSERT_FALSE(second.settledStatus().is_null()) << second.errors();
  second.state()["cell/1/ip/vrf/status/local"]["blue"] = {{"state", "up"},
                                                          {"networkNamespace", redNs.name()}};
  second.signalReload();
  ASSERT_FALSE(second.settledStatus().is_null()) << second.errors();
  const std::string err = second.errors();
  EXPECT_NE(
      err.find("cell/1/ip/vrf/status/local.blue.networkNamespace: " + heldText(redNs, first.pid)),
      std::string::npos)
      << err;
  EXPECT_NE(err.find("(not applied; the running state is kept)"), std::string::npos) << err;
  EXPECT_EQ(bothFamilies(redNs.name()), first.redRules);
  EXPECT_EQ(slurp(second.tracePath()).find("writeIptablesRules: VRF blue"), std::string::npos);

  EXPECT_EQ(first.stop(), 0);
  second.signalReload();
  ASSERT_FALSE(second.settledStatus().is_null()) << second.errors();
  EXPECT_NE(slurp(second.tracePath()).find("writeIptablesRules: VRF blue"), std::string::npos)
      << second.errors();
  EXPECT_EQ(second.stop(), 0) << second.errors();
}

// A name of the namespace folder bound to a namespace from outside the
// harness, so that a state file can name it before it exists.
class BoundName {
 public:
  BoundName(std::string name, const TestNetns& target)
      : path_("/var/run/netns/" + std::move(name)) {
    std::ofstream(path_).put('\n');
    bound_ =
        ::mount(NetnsAlias::fileOf(target).c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~BoundName() {
    if (bound_) ::umount2(path_.c_str(), MNT_DETACH);
    ::unlink(path_.c_str());
  }
  BoundName(const BoundName&) = delete;
  BoundName& operator=(const BoundName&) = delete;
  bool bound() const { return bound_; }

 private:
  std::string path_;
  bool bound_ = false;
};

// A VRF namespace that appears only after the start, and turns out to be
// the one another host programs: the VRF stays down, one line naming the
// holder says so, and the first host's rules stay; once that host has
// ended, the VRF is brought up and programmed there.
TEST(HostKernelLock, AVrfNamespaceAnotherHostHoldsWhenItAppearsIsLeftAlone) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  FirstHost first;
  ASSERT_TRUE(first.settled) << first.host->errors();
  const TestNetns& redNs = first.redNs;
  const std::string later = "vt-" + std::to_string(::getpid()) + "-later";
  nlohmann::json state = labWithRed(first.otherRedNs.name());
  state["cell/1/ip/vrf/status/local"]["blue"] = {{"state", "up"}, {"networkNamespace", later}};
  StateFileHost second(first.otherNs.name(), state, "Acl/0");
  ASSERT_FALSE(second.settledStatus().is_null()) << second.errors();

  const BoundName name(later, redNs);
  ASSERT_TRUE(name.bound());
  // The namespace has two names now; the line gives one of them.
  EXPECT_TRUE(says(second, "VRF blue: network namespace '"));
  EXPECT_TRUE(says(second, "(net:[" + std::to_string(redNs.inode()) +
                               "]) already has a vantor-host applying in it, process " +
                               std::to_string(first.pid) + " "))
      << second.errors();
  ASSERT_FALSE(second.settledStatus().is_null()) << second.errors();
  EXPECT_EQ(bothFamilies(redNs.name()), first.redRules);

  EXPECT_EQ(first.stop(), 0);
  EXPECT_TRUE(says(second, "VRF blue: network namespace " + later + " is there"))
      << second.errors();
  ASSERT_FALSE(second.settledStatus().is_null()) << second.errors();
  EXPECT_TRUE(holdsLine(bothFamilies(redNs.name()), "cp-web"));
  EXPECT_EQ(second.stop(), 0) << second.errors();
}

}  // namespace
}  // namespace VantorTest

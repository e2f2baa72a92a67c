// One applying host per network namespace: a second one there refuses to
// start, naming the namespace and the first host; dry runs are not held.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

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

}  // namespace
}  // namespace VantorTest

/*
 * Checks how an agent deals with its surroundings: the fabric device that takes its ifmark
 * requests, and the environment variables that decide whether and where its trace file opens.
 * Device paths are set before an agent is made, since it keeps the ones it was made with. The
 * environment and the open trace belong to the whole process, so the trace fixture puts
 * TELLMARKDIR back and closes the trace after each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/AgentFixture.h"
#include "tellmark/Tellmark.h"

namespace VantorTest {
namespace {

using IfmarkTest = AgentFixture;

TEST_F(IfmarkTest, VirtualPlatformSendsNothing) {
  devices.fabricDevicePath = "/nonexistent/fabric";
  auto agent = newAgent();
  // The path cannot be opened, so success with no open failure traced shows that the device was
  // not tried.
  EXPECT_TRUE(agent->sendIfmarkIoctl("et1 ipv4 260"));
  EXPECT_FALSE(trace->contains("failed to open"));
}

TEST_F(IfmarkTest, PhysicalHardwareFailuresAreTracedAndReported) {
  devices.fabricDevicePath = "/nonexistent/fabric";
  auto agent = newAgent();
  agent->isPhysicalHardwareIs(true);
  EXPECT_FALSE(agent->sendIfmarkIoctl("et1 ipv4 260"));
  // errno 2 is ENOENT, from the path that does not exist.
  EXPECT_TRUE(trace->contains("failed to open /dev/fabric errno: 2", 1));
  // A device that refuses the request.
  devices.fabricDevicePath = "/dev/null";
  // The first agent still holds the old path, so a new one is made. /dev/null opens but rejects
  // the ioctl, which leads to the second kind of failure.
  agent = newAgent();
  agent->isPhysicalHardwareIs(true);
  EXPECT_FALSE(agent->sendIfmarkIoctl("et1 ipv4 260"));
  EXPECT_TRUE(trace->contains("ifmark ioctl failed.", 1));
}

class TraceFileTest : public AgentFixture {
 protected:
  TraceFileTest() {
    // A value inherited from the calling shell would keep the trace closed in the tests that
    // expect a file.
    unsetenv("TELLMARK_DISABLE");
    if (const char* previous = getenv("TELLMARKDIR")) savedTellmarkDir = previous;
    dir = std::filesystem::temp_directory_path() / ("vantor-tmk-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  ~TraceFileTest() override {
    // The trace is closed before its directory is removed below.
    Tellmark::shutdown();
    // The test main's trace directory, for the tests that follow.
    if (savedTellmarkDir.empty()) {
      unsetenv("TELLMARKDIR");
    } else {
      setenv("TELLMARKDIR", savedTellmarkDir.c_str(), 1);
    }
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::string savedTellmarkDir;
};

TEST_F(TraceFileTest, WithTellmarkDirTheNameIsTheAgentName) {
  setenv("TELLMARKDIR", dir.c_str(), 1);
  newAgent()->doInit();
  ASSERT_TRUE(Tellmark::isOpen());
  EXPECT_EQ(Tellmark::filePath(), (dir / "Acl.tmk").string());
}

TEST_F(TraceFileTest, WithoutTellmarkDirTheNameCarriesTheProcess) {
  unsetenv("TELLMARKDIR");
  const auto cwd = std::filesystem::current_path();
  // The working directory is the empty temporary one during doInit only, so a trace file placed in
  // the working directory would be noticed by the parent path check.
  std::filesystem::current_path(dir);
  newAgent()->doInit();
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(Tellmark::isOpen());
  const std::filesystem::path file = Tellmark::filePath();
  EXPECT_EQ(file.filename(), "Acl-" + std::to_string(getpid()) + ".tmk");
  EXPECT_NE(file.parent_path(), dir) << "the working directory gets no trace file";
  Tellmark::shutdown();
  // This file lies outside `dir`, so the fixture's cleanup would miss it.
  std::filesystem::remove(file);
}

TEST_F(TraceFileTest, DisabledEvenWhenSetEmpty) {
  // The variable's presence is what counts: an empty value disables the trace even though
  // TELLMARKDIR names a usable directory.
  setenv("TELLMARK_DISABLE", "", 1);
  setenv("TELLMARKDIR", dir.c_str(), 1);
  newAgent()->doInit();
  EXPECT_FALSE(Tellmark::isOpen());
}

TEST_F(IfmarkTest, DefaultDevicesAreTheSystemFiles) {
  const Vantor::AgentDevices defaults;
  auto agent = Vantor::agentFactory("Acl");
  EXPECT_EQ(agent->fabricDevicePath(), defaults.fabricDevicePath);
  EXPECT_EQ(agent->fabricDevicePath(), "/dev/fabric");
  EXPECT_EQ(agent->kernelCommandLinePath(), "/proc/cmdline");
  // Each agent keeps the devices it was made with.
  EXPECT_EQ(newAgent()->kernelCommandLinePath(), cmdlinePath);
}

}  // namespace
}  // namespace VantorTest

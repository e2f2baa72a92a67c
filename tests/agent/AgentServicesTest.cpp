#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "AgentFixture.h"
#include "AgentTestHooks.h"
#include "tellmark/Tellmark.h"

namespace VantorTest {
namespace {

class IfmarkTest : public AgentFixture {
 protected:
  ~IfmarkTest() override { Vantor::fabricDevicePathIs("/dev/fabric"); }
};

TEST_F(IfmarkTest, VirtualPlatformSendsNothing) {
  Vantor::fabricDevicePathIs("/nonexistent/fabric");
  auto agent = newAgent();
  EXPECT_TRUE(agent->sendIfmarkIoctl("et1 ipv4 260"));
  EXPECT_FALSE(trace->contains("failed to open"));
}

TEST_F(IfmarkTest, PhysicalHardwareFailuresAreTracedAndReported) {
  auto agent = newAgent();
  agent->isPhysicalHardwareIs(true);
  Vantor::fabricDevicePathIs("/nonexistent/fabric");
  EXPECT_FALSE(agent->sendIfmarkIoctl("et1 ipv4 260"));
  EXPECT_TRUE(trace->contains("failed to open /dev/fabric errno: 2", 1));
  // A device that refuses the request.
  Vantor::fabricDevicePathIs("/dev/null");
  EXPECT_FALSE(agent->sendIfmarkIoctl("et1 ipv4 260"));
  EXPECT_TRUE(trace->contains("ifmark ioctl failed.", 1));
}

class TraceFileTest : public AgentFixture {
 protected:
  TraceFileTest() {
    unsetenv("TELLMARK_DISABLE");
    dir = std::filesystem::temp_directory_path() / ("vantor-tmk-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  ~TraceFileTest() override {
    Tellmark::shutdown();
    unsetenv("TELLMARKDIR");
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

TEST_F(TraceFileTest, WithTellmarkDirTheNameIsTheAgentName) {
  setenv("TELLMARKDIR", dir.c_str(), 1);
  newAgent()->doInit();
  ASSERT_TRUE(Tellmark::isOpen());
  EXPECT_EQ(Tellmark::filePath(), (dir / "Acl.tmk").string());
}

TEST_F(TraceFileTest, WithoutTellmarkDirTheNameCarriesTheProcess) {
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  newAgent()->doInit();
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(Tellmark::isOpen());
  EXPECT_EQ(std::filesystem::path(Tellmark::filePath()).filename(),
            "Acl-" + std::to_string(getpid()) + ".tmk");
}

TEST_F(TraceFileTest, DisabledEvenWhenSetEmpty) {
  setenv("TELLMARK_DISABLE", "", 1);
  setenv("TELLMARKDIR", dir.c_str(), 1);
  newAgent()->doInit();
  EXPECT_FALSE(Tellmark::isOpen());
}

}  // namespace
}  // namespace VantorTest

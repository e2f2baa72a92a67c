#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "agent/PhysicalHardwareProbe.h"

namespace {

class CmdlineFile {
 public:
  explicit CmdlineFile(const std::string& text) {
    char tmpl[] = "/tmp/vantor-cmdline-XXXXXX";
    const int fd = mkstemp(tmpl);
    path_ = tmpl;
    ::close(fd);
    std::ofstream(path_) << text;
  }
  ~CmdlineFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct ProbeCase {
  const char* cmdline;
  const char* platform;  // the value the probe finds
};

class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTest, FindsTheValueOfTheFirstPlatformWord) {
  CmdlineFile f(GetParam().cmdline);
  EXPECT_EQ(Vantor::probePhysicalHardware(Zel::String8(f.path())), GetParam().platform);
}

INSTANTIATE_TEST_SUITE_P(
    Cmdlines, ProbeTest,
    ::testing::Values(ProbeCase{"ro quiet platform=qulo console=ttyS0\n", "qulo"},
                      // The last word carries the file's line feed: cut at all white space,
                      // so a virtual platform is not taken for physical hardware.
                      ProbeCase{"ro quiet platform=qulo\n", "qulo"},
                      ProbeCase{"ro\tplatform=qulo\r\n", "qulo"},
                      ProbeCase{"ro xplatform=crow quiet\n", "crow"},
                      ProbeCase{"platform=crow platform=qulo\n", "crow"},
                      ProbeCase{"ro platform= quiet\n", ""}, ProbeCase{"ro quiet\n", ""},
                      ProbeCase{"", ""}));

TEST(ProbeMissingFile, FindsNothing) {
  EXPECT_EQ(Vantor::probePhysicalHardware("/nonexistent/cmdline"), "");
}

}  // namespace

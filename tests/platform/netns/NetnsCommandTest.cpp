#include "netns/NetnsCommand.h"

#include <signal.h>

#include <gtest/gtest.h>

#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace {

using Mivo::NetnsCommand;

std::string bigText(size_t bytes) {
  std::string text;
  text.reserve(bytes + 64);
  for (size_t i = 0; text.size() < bytes; ++i) {
    text += "line " + std::to_string(i) + " of a text larger than any pipe buffer\n";
  }
  return text;
}

TEST(NetnsCommand, FeedsAndReadsMegabytesAtOnce) {
  // cat answers as it reads: a runner that wrote everything before reading
  // would block on the full output pipe.
  const std::string text = bigText(4 << 20);
  const NetnsCommand::Result r = NetnsCommand::run({"/bin/cat"}, text, "");
  ASSERT_TRUE(r.ran) << r.failure;
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(r.output == text);
}

TEST(NetnsCommand, ProgramThatStopsReadingEndsFeedingQuietly) {
  const NetnsCommand::Result r = NetnsCommand::run({"/usr/bin/head", "-c", "4"}, bigText(4 << 20), "");
  ASSERT_TRUE(r.ran) << r.failure;
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, "line");
  // No SIGPIPE was left pending or unblocked behind the caller's back.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(NetnsCommand, ReportsExitStatusAndWhatCouldNotRun) {
  const NetnsCommand::Result failing = NetnsCommand::run({"/bin/false"}, "", "");
  EXPECT_TRUE(failing.ran);
  EXPECT_EQ(failing.exitStatus, 1);
  EXPECT_FALSE(failing.succeeded());

  const NetnsCommand::Result missing = NetnsCommand::run({"/nonexistent/program"}, "x", "");
  EXPECT_FALSE(missing.ran);
  EXPECT_EQ(missing.exitStatus, -1);
  EXPECT_NE(missing.failure.find("exec failed"), std::string::npos) << missing.failure;

  const NetnsCommand::Result refused = NetnsCommand::run({"/bin/true"}, "", "../escape");
  EXPECT_FALSE(refused.ran);
  EXPECT_NE(refused.failure.find("refused network namespace name"), std::string::npos);
}

TEST(NetnsCommand, RunsInsideTheNamedNamespace) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  VantorTest::TestNetns a;
  VantorTest::TestNetns b;
  VantorTest::VethPair veth(a, "", b, "");
  const std::string ip = VantorTest::systemTool("ip");
  const NetnsCommand::Result inA = NetnsCommand::run({ip, "-o", "link", "show"}, "", a.name());
  ASSERT_TRUE(inA.succeeded()) << inA.failure << inA.output;
  EXPECT_NE(inA.output.find(veth.nameA() + "@"), std::string::npos) << inA.output;
  EXPECT_EQ(inA.output.find(veth.nameB() + "@"), std::string::npos);

  const NetnsCommand::Result gone = NetnsCommand::run({ip, "link"}, "", "vt-no-such-namespace");
  EXPECT_FALSE(gone.ran);
  EXPECT_NE(gone.failure.find("cannot open network namespace"), std::string::npos) << gone.failure;
}

}  // namespace

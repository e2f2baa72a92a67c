#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

#include "netns/NetnsCommand.h"
#include "support/HostProcess.h"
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
  const NetnsCommand::Result r =
      NetnsCommand::run({"/usr/bin/head", "-c", "4"}, bigText(4 << 20), "");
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

// Whether a process whose command line holds `marker` is there.
bool processWithArgument(const std::string& marker) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (dirent* entry = ::readdir(proc)) {
    std::ifstream in(std::string("/proc/") + entry->d_name + "/cmdline");
    const std::string cmdline((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (cmdline.find(marker) != std::string::npos) found = true;
  }
  ::closedir(proc);
  return found;
}

// A grandchild killed with its group is gone once the kernel has delivered
// the signal, which on a loaded machine can take a moment after the call.
bool processGoneSoon(const std::string& marker) {
  for (int i = 0; i < 200; ++i) {
    if (!processWithArgument(marker)) return true;
    ::usleep(10 * 1000);
  }
  return false;
}

// A program that never ends, directly or through a shell whose child keeps
// the output pipe open, is killed at the time limit with all it started and
// reaped; the caller waits no longer than the limit.
TEST(NetnsCommand, ProgramPastTheTimeLimitIsKilledAndReaped) {
  using std::chrono::milliseconds;
  const std::string marker = "31.4" + std::to_string(::getpid());
  const std::vector<std::vector<std::string>> hanging = {
      {"/bin/sleep", marker},
      {"/bin/sh", "-c", "/bin/sleep " + marker + "; echo never"},
  };
  for (const auto& argv : hanging) {
    SCOPED_TRACE(argv.back());
    const auto start = std::chrono::steady_clock::now();
    const NetnsCommand::Result r = NetnsCommand::run(argv, "some input\n", "", milliseconds(300));
    const auto took =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(r.ran);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.exitStatus, 128 + SIGKILL);
    EXPECT_GE(took.count(), 300);
    EXPECT_LT(took.count(), 2000);
    // Nothing left: no child to reap, no process of the group still running.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_TRUE(processGoneSoon(marker));
  }
  const NetnsCommand::Result quick = NetnsCommand::run({"/bin/true"}, "", "", milliseconds(300));
  EXPECT_TRUE(quick.succeeded());
  EXPECT_FALSE(quick.timedOut);
  EXPECT_GT(NetnsCommand::kTimeLimit.count(), 1000);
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

// The program's standard input holds the whole text from its start: a
// regular memory file of the text's full size (larger than any pipe) that
// nothing can write, grow or cut, read from its first byte.
TEST(NetnsCommand, InputIsASealedMemoryFileOfTheWholeText) {
  const std::string text = bigText(256 << 10);
  const NetnsCommand::Result r =
      NetnsCommand::run({"/bin/sh", "-c",
                         "stat -L -c '%F %s' /proc/self/fd/0; readlink /proc/self/fd/0; "
                         "if printf x >> /proc/self/fd/0; then echo writable; fi; "
                         "if (: > /proc/self/fd/0); then echo truncated; fi; head -c 4"},
                        text, "");
  ASSERT_TRUE(r.ran) << r.failure;
  std::istringstream lines(r.output);
  std::string kind, link, rest;
  std::getline(lines, kind);
  std::getline(lines, link);
  EXPECT_EQ(kind, "regular file " + std::to_string(text.size())) << r.output;
  EXPECT_EQ(link.rfind("/memfd:", 0), 0u) << r.output;
  EXPECT_EQ(r.output.find("writable"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("truncated"), std::string::npos) << r.output;
  // What the shell wrote nothing of is read from the start.
  EXPECT_NE(r.output.find("\nline"), std::string::npos) << r.output;
}

// A caller killed (-9) while the program runs: the program still reads the
// whole text. Here the restore tool in a test namespace gets two filter
// sections, a small one and one larger than a pipe, after a pause that
// lets the caller be killed first: either both sections are in force
// afterwards or neither, never the first alone.
TEST(NetnsCommand, KilledCallerLeavesTheWholeTextOrNothing) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  const std::string tool = "/usr/sbin/iptables-legacy-restore";
  if (::access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  VantorTest::TestNetns ns;
  VantorTest::TempDir dir;
  std::string text = "*filter\n:FIRST - [0:0]\n-A FIRST -j ACCEPT\nCOMMIT\n*filter\n:BIG - [0:0]\n";
  for (int i = 0; text.size() < (256 << 10); ++i) {
    text += "-A BIG -s 10." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250) +
            ".1/32 -j DROP\n";
  }
  text += "COMMIT\n";
  const std::string started = dir.file("started");
  const std::string done = dir.file("done");
  const pid_t caller = ::fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    NetnsCommand::run(
        {"/bin/sh", "-c", ": > " + started + "; /bin/sleep 1; " + tool + " --noflush; : > " + done},
        text, ns.name(), std::chrono::milliseconds(20000));
    ::_exit(0);
  }
  auto exists = [](const std::string& path) { return ::access(path.c_str(), F_OK) == 0; };
  for (int i = 0; i < 400 && !exists(started); ++i) ::usleep(10 * 1000);
  ASSERT_TRUE(exists(started));
  ::kill(caller, SIGKILL);
  ::waitpid(caller, nullptr, 0);
  for (int i = 0; i < 1000 && !exists(done); ++i) ::usleep(10 * 1000);
  ASSERT_TRUE(exists(done));
  const std::string saved = VantorTest::iptablesSave(ns.name(), VantorTest::IpFamily::ipv4);
  const bool first = saved.find(":FIRST") != std::string::npos;
  const size_t big = VantorTest::chainRules(saved, "BIG").size();
  EXPECT_TRUE(first ? big > 1000 : big == 0) << "FIRST " << first << ", BIG rules " << big;
  EXPECT_TRUE(first) << "the tool read the whole text";
}

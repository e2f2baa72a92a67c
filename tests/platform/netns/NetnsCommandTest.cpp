#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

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

// The descriptors a process holds, by number.
std::set<std::string> descriptorsOf(pid_t pid) {
  std::set<std::string> fds;
  DIR* dir = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (!dir) return fds;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') fds.insert(entry->d_name);
  }
  ::closedir(dir);
  return fds;
}

// What a program that reads its input and then hangs holds while it hangs,
// and how its run ends when the caller's stop is asked: the input the
// program read, the descriptors it holds, its blocked signals and what
// its standard input is.
struct HungProgram {
  NetnsCommand::Result result;
  std::string input;
  std::set<std::string> fds;
  std::string blocked;
  std::string stdinLink;
  bool hung = false;
};

HungProgram stopWhileHanging(const std::string& text, NetnsCommand::Settings settings,
                             const std::string& marker) {
  VantorTest::TempDir dir;
  Mivo::StopRequest stop(::eventfd(0, EFD_CLOEXEC));
  settings.stop = &stop;
  HungProgram hung;
  const std::string pidFile = dir.file("pid");
  std::thread watcher([&] {
    pid_t pid = -1;
    for (int i = 0; i < 2000 && pid < 0; ++i) {
      std::ifstream in(pidFile);
      if (!(in >> pid)) {
        pid = -1;
        ::usleep(5 * 1000);
      }
    }
    // The shell has become the sleeping program once its name says so.
    for (int i = 0; pid > 0 && i < 2000; ++i, ::usleep(5 * 1000)) {
      if (VantorTest::slurp("/proc/" + std::to_string(pid) + "/comm") == "sleep\n") {
        hung.hung = true;
        hung.fds = descriptorsOf(pid);
        hung.blocked = VantorTest::procStatusField(pid, "SigBlk");
        char link[256] = {};
        const std::string fd0 = "/proc/" + std::to_string(pid) + "/fd/0";
        if (::readlink(fd0.c_str(), link, sizeof link - 1) > 0) hung.stdinLink = link;
        break;
      }
    }
    const uint64_t one = 1;
    EXPECT_EQ(::write(stop.descriptor(), &one, sizeof one), ssize_t(sizeof one));
  });
  hung.result = NetnsCommand::runIn(
      -1,
      {"/bin/sh", "-c",
       "cat > " + dir.file("input") + "; echo $$ > " + pidFile + "; exec /bin/sleep " + marker},
      text, settings);
  watcher.join();
  hung.input = VantorTest::slurp(dir.file("input"));
  return hung;
}

// Both ways of handing the program its text and keeping the caller's
// descriptors from it: the usual one, and the one where memory files and
// close_range are missing. A stop ends the run at once, killing the program.
TEST(NetnsCommand, AHangingProgramGetsTheWholeTextNothingElseAndEndsAtAStop) {
  struct Case {
    const char* what;
    Mivo::ToolInputKind input;
    bool withoutCloseRange;
    std::string stdinPrefix;  // what its standard input links to
  };
  const Case cases[] = {
      {"memory file, close_range", Mivo::ToolInputKind::any, false, "/memfd:restore-input"},
      {"temporary file, one by one", Mivo::ToolInputKind::temporaryFile, true, "/"},
  };
  // Descriptors the caller leaves open across an exec, and signals it blocks.
  const int leakedSocket = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  const int leakedCopy = ::dup(2);
  ASSERT_GE(leakedSocket, 0);
  ASSERT_GE(leakedCopy, 0);
  sigset_t blocked, old;
  sigemptyset(&blocked);
  for (int s : {SIGHUP, SIGINT, SIGTERM, SIGUSR1}) sigaddset(&blocked, s);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &old);
  const std::string text = bigText(256 << 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string marker = "27.1" + std::to_string(::getpid());
    NetnsCommand::Settings settings;
    settings.timeLimit = std::chrono::milliseconds(60000);
    settings.input = c.input;
    settings.withoutCloseRange = c.withoutCloseRange;
    const auto start = std::chrono::steady_clock::now();
    const HungProgram hung = stopWhileHanging(text, settings, marker);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(hung.hung) << hung.result.failure;
    EXPECT_TRUE(hung.input == text) << hung.input.size() << " of " << text.size() << " bytes";
    EXPECT_EQ(hung.fds, (std::set<std::string>{"0", "1", "2"}));
    EXPECT_EQ(hung.blocked, "0000000000000000");
    EXPECT_EQ(hung.stdinLink.rfind(c.stdinPrefix, 0), 0u) << hung.stdinLink;
    EXPECT_TRUE(hung.result.ran);
    EXPECT_TRUE(hung.result.stopped);
    EXPECT_FALSE(hung.result.timedOut);
    EXPECT_EQ(hung.result.exitStatus, 128 + SIGKILL);
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_TRUE(processGoneSoon(marker));
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::close(leakedSocket);
  ::close(leakedCopy);
}

// The temporary file in place of a memory file has no name (no link), and
// the program's standard input does not write to it.
TEST(NetnsCommand, TheTemporaryInputFileCannotBeWrittenOrNamed) {
  NetnsCommand::Settings settings;
  settings.input = Mivo::ToolInputKind::temporaryFile;
  const std::string text = bigText(100 << 10);
  const NetnsCommand::Result r =
      NetnsCommand::runIn(-1,
                          {"/bin/sh", "-c",
                           "stat -L -c '%F %s %h' /proc/self/fd/0; "
                           "if printf x >&0; then echo writable; fi; head -c 4"},
                          text, settings);
  ASSERT_TRUE(r.ran) << r.failure;
  EXPECT_EQ(r.output.rfind("regular file " + std::to_string(text.size()) + " 0\n", 0), 0u)
      << r.output;
  EXPECT_EQ(r.output.find("writable"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\nline"), std::string::npos) << r.output;
}

// Once a stop is asked nothing starts.
TEST(NetnsCommand, NothingStartsOnceAStopIsAsked) {
  VantorTest::TempDir dir;
  Mivo::StopRequest stop;
  stop.request();
  NetnsCommand::Settings settings;
  settings.stop = &stop;
  const NetnsCommand::Result r =
      NetnsCommand::runIn(-1, {"/bin/sh", "-c", ": > " + dir.file("ran")}, "", settings);
  EXPECT_FALSE(r.ran);
  EXPECT_TRUE(r.stopped);
  EXPECT_NE(r.failure, "");
  EXPECT_NE(::access(dir.file("ran").c_str(), F_OK), 0);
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

#include "netns/NetnsCommand.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "netns/NetnsPath.h"
#include "netns/UniqueFd.h"
#include "netns/WriteAll.h"
#include "zel/Exception.h"

namespace Mivo {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left before the deadline, rounded up; 0 once it has passed.
int msLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// What the child reports through the close-on-exec error pipe when it cannot
// reach the exec: the step and its errno. An exec that succeeds closes the
// pipe without a word.
struct ChildFailure {
  int step;
  int error;
};
enum ChildStep { kStepSetns = 1, kStepDescriptors = 2, kStepExec = 3 };

const char* stepText(int step) {
  switch (step) {
    case kStepSetns:
      return "entering the network namespace";
    case kStepDescriptors:
      return "setting up standard descriptors";
    default:
      return "exec";
  }
}

[[noreturn]] void childFails(int reportFd, int step) {
  const ChildFailure failure{step, errno};
  ssize_t n;
  do {
    n = ::write(reportFd, &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  ::_exit(127);
}

// In the child: only system calls from here to the exec.
[[noreturn]] void childMain(char* const* argv, int nsFd, int stdinFd, int outputFd, int reportFd) {
  ::signal(SIGPIPE, SIG_DFL);
  // A group of its own, so that a kill past the time limit also reaches
  // whatever the program started (a shell script's children hold the output
  // pipe open).
  ::setpgid(0, 0);
  if (nsFd >= 0 && ::setns(nsFd, CLONE_NEWNET) != 0) {
    childFails(reportFd, kStepSetns);
  }
  // Lift both ends above 2 first, so that no dup2 below overwrites the other.
  const int in = ::fcntl(stdinFd, F_DUPFD_CLOEXEC, 3);
  const int out = ::fcntl(outputFd, F_DUPFD_CLOEXEC, 3);
  if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) {
    childFails(reportFd, kStepDescriptors);
  }
  // The program gets nothing of ours beyond its three standard descriptors.
  ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
  ::execv(argv[0], argv);
  childFails(reportFd, kStepExec);
}

int exitStatusOf(int status) {
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) {
    return 128 + WTERMSIG(status);
  }
  return -1;
}

int reap(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  return r == pid ? exitStatusOf(status) : -1;
}

// Waits for the child to end until the deadline; false when it is still
// running then. A pidfd wakes the wait at the exit itself; without one the
// child is looked at every millisecond.
bool reapBy(pid_t pid, Clock::time_point deadline, int& exitStatus) {
  UniqueFd exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      exitStatus = exitStatusOf(status);
      return true;
    }
    if (r < 0 && errno != EINTR) {
      exitStatus = -1;
      return true;
    }
    const int left = msLeft(deadline);
    if (left == 0) {
      return false;
    }
    if (exited.valid()) {
      pollfd fd{exited.get(), POLLIN, 0};
      ::poll(&fd, 1, left);
    } else {
      ::poll(nullptr, 0, std::min(left, 1));
    }
  }
}

// Ends the child and everything in its process group, and reaps it.
int killAndReap(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  return reap(pid);
}

// Whether the child reached its exec; when not, why.
bool childStarted(int reportFd, std::string& failure) {
  ChildFailure report{};
  ssize_t n;
  do {
    n = ::read(reportFd, &report, sizeof report);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof report)) {
    failure = std::string(stepText(report.step)) + " failed: " + std::strerror(report.error);
    return false;
  }
  return true;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Takes what the output pipe holds now; closes it at its end.
void drain(UniqueFd& out, std::string& output) {
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(out.get(), buf, sizeof buf);
    if (n > 0) {
      output.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && errno == EAGAIN) {
      return;
    }
    break;
  }
  out.reset();
}

// Reads until the output pipe is closed; false when the deadline came first.
bool collect(UniqueFd& out, std::string& output, Clock::time_point deadline) {
  bool inTime = true;
  while (out.valid()) {
    const int left = msLeft(deadline);
    if (left == 0) {
      inTime = false;
      break;
    }
    pollfd fd{out.get(), POLLIN, 0};
    const int n = ::poll(&fd, 1, left);
    if (n < 0 && errno != EINTR) break;
    if (n > 0) drain(out, output);
  }
  out.reset();
  return inTime;
}

// The whole input in a sealed memory file, read from its start: the program
// finds all of it there from its first read, and nothing can change it, cut
// it short or make it grow, whatever becomes of the caller. Invalid, with
// `failure` set, when the file cannot be made.
UniqueFd sealedInput(const std::string& input, std::string& failure) {
  UniqueFd fd(::memfd_create("restore-input", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  const auto fail = [&](const char* step) {
    failure = std::string(step) + " failed: " + std::strerror(errno);
    return UniqueFd();
  };
  if (!fd.valid()) return fail("memfd_create");
  if (Mivo::writeAll(fd.get(), input) != 0) return fail("writing the input");
  if (::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) !=
      0) {
    return fail("sealing the input");
  }
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) return fail("lseek");
  return fd;
}

struct Pipe {
  UniqueFd read;
  UniqueFd write;
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      return false;
    }
    read.reset(fds[0]);
    write.reset(fds[1]);
    return true;
  }
};

NetnsCommand::Result runUntil(int namespaceFd, const std::vector<std::string>& argv,
                              const std::string& input, Clock::time_point deadline) {
  NetnsCommand::Result result;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);

  UniqueFd in = sealedInput(input, result.failure);
  if (!in.valid()) return result;
  Pipe out, report;
  if (!out.open() || !report.open()) {
    result.failure = std::string("pipe failed: ") + std::strerror(errno);
    return result;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    result.failure = std::string("fork failed: ") + std::strerror(errno);
    return result;
  }
  if (pid == 0) {
    childMain(args.data(), namespaceFd, in.get(), out.write.get(), report.write.get());
  }
  // Also here, so that the group exists before any kill whoever runs first.
  ::setpgid(pid, pid);
  in.reset();
  out.write.reset();
  report.write.reset();
  if (!childStarted(report.read.get(), result.failure)) {
    reap(pid);
    return result;
  }
  result.ran = true;
  setNonBlocking(out.read.get());
  if (collect(out.read, result.output, deadline) && reapBy(pid, deadline, result.exitStatus)) {
    return result;
  }
  result.timedOut = true;
  result.exitStatus = killAndReap(pid);
  return result;
}

// The deadline of a run started now; argv must name its program by absolute path.
Clock::time_point deadlineOf(const std::vector<std::string>& argv,
                             std::chrono::milliseconds timeLimit) {
  ZEL_ASSERT(!argv.empty() && !argv[0].empty() && argv[0][0] == '/');
  return Clock::now() + timeLimit;
}

}  // namespace

NetnsCommand::Result NetnsCommand::run(const std::vector<std::string>& argv,
                                       const std::string& input, const std::string& namespaceName,
                                       std::chrono::milliseconds timeLimit) {
  // The time limit also bounds the opening of the namespace.
  const Clock::time_point deadline = deadlineOf(argv, timeLimit);
  UniqueFd ns;
  if (!NetnsPath::isOwn(namespaceName)) {
    ns.reset(NetnsPath::open(namespaceName));
    if (!ns.valid()) {
      const int savedErrno = errno;
      Result result;
      result.failure = NetnsPath::isPlainName(namespaceName)
                           ? NetnsPath::cannotOpen(namespaceName, savedErrno)
                           : NetnsPath::refusedName(namespaceName);
      return result;
    }
  }
  return runUntil(ns.get(), argv, input, deadline);
}

NetnsCommand::Result NetnsCommand::runIn(int namespaceFd, const std::vector<std::string>& argv,
                                         const std::string& input,
                                         std::chrono::milliseconds timeLimit) {
  return runUntil(namespaceFd, argv, input, deadlineOf(argv, timeLimit));
}

}  // namespace Mivo

#include "netns/NetnsCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "netns/NetnsPath.h"
#include "netns/ToolStart.h"
#include "netns/UniqueFd.h"
#include "zel/Exception.h"

namespace Mivo {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left before the deadline, rounded up; 0 once it has passed.
int msLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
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

enum class Wait { ready, timedOut, stopped };

// Waits until `fd` (-1: none) is readable, the deadline has passed or a stop
// is asked; `atMost` (ms, -1 for none) bounds one wait beyond the deadline.
Wait waitFor(int fd, Clock::time_point deadline, const StopRequest* stop, int atMost = -1) {
  for (;;) {
    if (stop && stop->requested()) return Wait::stopped;
    int left = msLeft(deadline);
    if (left == 0) return Wait::timedOut;
    if (atMost >= 0) left = std::min(left, atMost);
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop ? stop->descriptor() : -1, POLLIN, 0}};
    const int n = ::poll(fds, 2, left);
    if (n < 0 && errno != EINTR) return Wait::ready;
    if (n > 0 && fds[0].revents != 0) return Wait::ready;
    if (atMost >= 0 && n == 0) return Wait::ready;
  }
}

// Waits for the child to end until the deadline or a stop. A pidfd wakes the
// wait at the exit itself; without one the child is looked at every
// millisecond.
Wait reapBy(pid_t pid, Clock::time_point deadline, const StopRequest* stop, int& exitStatus) {
  UniqueFd exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      exitStatus = exitStatusOf(status);
      return Wait::ready;
    }
    if (r < 0 && errno != EINTR) {
      exitStatus = -1;
      return Wait::ready;
    }
    const Wait w = waitFor(exited.get(), deadline, stop, exited.valid() ? -1 : 1);
    if (w != Wait::ready) return w;
  }
}

// Ends the child and everything in its process group.
void killGroup(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
}

// A process killed at a stop normally ends at once; one held in the kernel
// (an uninterruptible wait) is left to end by itself after the caller has
// gone, rather than hold the caller's stop.
constexpr std::chrono::milliseconds kReapAtStop{500};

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

// Reads until the output pipe is closed, the deadline has passed or a stop is asked.
Wait collect(UniqueFd& out, std::string& output, Clock::time_point deadline,
             const StopRequest* stop) {
  Wait w = Wait::ready;
  while (out.valid() && (w = waitFor(out.get(), deadline, stop)) == Wait::ready) {
    drain(out, output);
  }
  out.reset();
  return w;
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
                              const std::string& input, Clock::time_point deadline,
                              const NetnsCommand::Settings& settings) {
  NetnsCommand::Result result;
  if (settings.stop && settings.stop->requested()) {
    result.stopped = true;
    result.failure = "not started: a stop was asked";
    return result;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);

  UniqueFd in = toolInput(input, settings.input, result.failure);
  if (!in.valid()) return result;
  Pipe out;
  if (!out.open()) {
    result.failure = std::string("pipe failed: ") + std::strerror(errno);
    return result;
  }
  ToolStart start;
  start.argv = args.data();
  start.namespaceFd = namespaceFd;
  start.inputFd = in.get();
  start.outputFd = out.write.get();
  start.withoutCloseRange = settings.withoutCloseRange;
  const pid_t pid = startTool(start, result.failure);
  if (pid < 0) return result;
  result.ran = true;
  in.reset();
  out.write.reset();
  setNonBlocking(out.read.get());
  Wait w = collect(out.read, result.output, deadline, settings.stop);
  if (w == Wait::ready) w = reapBy(pid, deadline, settings.stop, result.exitStatus);
  if (w == Wait::ready) return result;
  result.timedOut = w == Wait::timedOut;
  result.stopped = w == Wait::stopped;
  killGroup(pid);
  if (!result.stopped) {
    result.exitStatus = reap(pid);
    return result;
  }
  if (reapBy(pid, Clock::now() + kReapAtStop, nullptr, result.exitStatus) != Wait::ready) {
    result.exitStatus = -1;
  }
  return result;
}

// The deadline of a run started now; argv must name its program by absolute path.
Clock::time_point deadlineOf(const std::vector<std::string>& argv,
                             std::chrono::milliseconds timeLimit) {
  ZEL_ASSERT(!argv.empty() && !argv[0].empty() && argv[0][0] == '/');
  return Clock::now() + timeLimit;
}

NetnsCommand::Settings limitedTo(std::chrono::milliseconds timeLimit) {
  NetnsCommand::Settings settings;
  settings.timeLimit = timeLimit;
  return settings;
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
  return runUntil(ns.get(), argv, input, deadline, limitedTo(timeLimit));
}

NetnsCommand::Result NetnsCommand::runIn(int namespaceFd, const std::vector<std::string>& argv,
                                         const std::string& input,
                                         std::chrono::milliseconds timeLimit) {
  return runIn(namespaceFd, argv, input, limitedTo(timeLimit));
}

NetnsCommand::Result NetnsCommand::runIn(int namespaceFd, const std::vector<std::string>& argv,
                                         const std::string& input, const Settings& settings) {
  return runUntil(namespaceFd, argv, input, deadlineOf(argv, settings.timeLimit), settings);
}

}  // namespace Mivo

#include "netns/ToolStart.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Mivo {

namespace {

// Ample for the child's few frames (sanitizers included); it holds no more
// than one directory buffer.
constexpr size_t kChildStack = 256 << 10;

enum ChildStep { kStepNone = 0, kStepSetns, kStepDescriptors, kStepExec };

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

struct Child {
  const ToolStart* start;
  // Written by the child before it ends without reaching the exec; the
  // caller reads it once the clone returns (the memory is shared).
  int failedStep = kStepNone;
  int error = 0;
};

[[noreturn]] void childFails(Child& child, int step) {
  child.error = errno;
  child.failedStep = step;
  ::_exit(127);
}

// Every descriptor from 3 close-on-exec, through /proc/self/fd, where
// close_range is missing. False when the list cannot be read.
bool markListedCloseOnExec() {
  const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  alignas(dirent64) char buf[4096];
  for (;;) {
    const ssize_t n = ::getdents64(dir, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(dir);
      return false;
    }
    if (n == 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buf + at);
      at += entry->d_reclen;
      int fd = 0;
      const char* c = entry->d_name;
      for (; *c >= '0' && *c <= '9' && fd < (1 << 24); ++c) fd = fd * 10 + (*c - '0');
      if (*c != '\0' || c == entry->d_name || fd < 3 || fd == dir) continue;
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  ::close(dir);
  return true;
}

// The last way: every descriptor number the limit allows.
bool markEveryNumberCloseOnExec() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  const rlim_t end = limit.rlim_cur == RLIM_INFINITY ? (1 << 20) : limit.rlim_cur;
  for (rlim_t fd = 3; fd < end; ++fd) {
    if (::fcntl(static_cast<int>(fd), F_GETFD) >= 0)
      ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  }
  return true;
}

bool markDescriptorsCloseOnExec(bool withoutCloseRange) {
  if (!withoutCloseRange && ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return true;
  return markListedCloseOnExec() || markEveryNumberCloseOnExec();
}

// In the child, on the caller's memory: system calls only, nothing that
// allocates or takes a lock.
int childMain(void* arg) {
  Child& child = *static_cast<Child*>(arg);
  const ToolStart& start = *child.start;
  // Handlers are the caller's code, which must not run here or in the
  // program; a SIGPIPE ignored by the caller would hide a closed output.
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction action {};
    if (::sigaction(s, nullptr, &action) != 0) continue;
    if (s == SIGPIPE || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN)) {
      action = {};
      action.sa_handler = SIG_DFL;
      ::sigaction(s, &action, nullptr);
    }
  }
  // A group of its own, so that a kill past the time limit also reaches
  // whatever the program started (a shell script's children hold the output
  // pipe open).
  ::setpgid(0, 0);
  if (start.namespaceFd >= 0 && ::setns(start.namespaceFd, CLONE_NEWNET) != 0) {
    childFails(child, kStepSetns);
  }
  // Lift both ends above 2 first, so that no dup2 below overwrites the other.
  const int in = ::fcntl(start.inputFd, F_DUPFD_CLOEXEC, 3);
  const int out = ::fcntl(start.outputFd, F_DUPFD_CLOEXEC, 3);
  if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) {
    childFails(child, kStepDescriptors);
  }
  // The program gets nothing of ours beyond its three standard descriptors.
  if (!markDescriptorsCloseOnExec(start.withoutCloseRange)) childFails(child, kStepDescriptors);
  // The caller blocks its signals around the clone (and the host blocks the
  // ones it reads through a signalfd); the program starts with none blocked.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execv(start.argv[0], start.argv);
  childFails(child, kStepExec);
}

void reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

pid_t startTool(const ToolStart& start, std::string& failure) {
  void* stack = ::mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) {
    failure = std::string("mmap failed: ") + std::strerror(errno);
    return -1;
  }
  Child child{&start};
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t pid = ::clone(childMain, static_cast<char*>(stack) + kChildStack,
                            CLONE_VM | CLONE_VFORK | SIGCHLD, &child);
  const int cloneErrno = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::munmap(stack, kChildStack);
  if (pid < 0) {
    failure = std::string("clone failed: ") + std::strerror(cloneErrno);
    return -1;
  }
  if (child.failedStep != kStepNone) {
    reap(pid);
    failure = std::string(stepText(child.failedStep)) + " failed: " + std::strerror(child.error);
    return -1;
  }
  return pid;
}

}  // namespace Mivo

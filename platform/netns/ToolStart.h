#pragma once
// Starting the program of a NetnsCommand run: a child that shares the
// caller's memory until its exec (clone with CLONE_VM | CLONE_VFORK, on a
// small stack of its own), so that no copy of the caller's address space is
// made for a process that replaces itself at once; the caller is suspended
// until the exec (or the child's failure).
//
// Between the clone and the exec the child does only async-signal-safe
// system calls, in this order: every signal handler back to the default
// (and SIGPIPE too), a process group of its own, setns into the namespace,
// the input and output on descriptors 0, 1 and 2, every other descriptor
// close-on-exec, the signal mask cleared, the exec. The caller's signals are
// all blocked around the clone, so that none is handled on the shared memory
// in the child.

#include <sys/types.h>

#include <string>

namespace Mivo {

struct ToolStart {
  char* const* argv = nullptr;  // argv[0] an absolute path; null-terminated
  int namespaceFd = -1;         // the network namespace to enter; -1: the caller's
  int inputFd = -1;             // becomes standard input
  int outputFd = -1;            // becomes standard output and standard error
  // Mark the descriptors close-on-exec one by one as where close_range is
  // missing (tests of that way).
  bool withoutCloseRange = false;
};

// The running child's process id (the leader of its own process group), or
// -1 with `failure` set (the step and its errno) when it did not reach the
// exec; such a child is reaped here.
pid_t startTool(const ToolStart& start, std::string& failure);

}  // namespace Mivo

#pragma once
// Running one program inside a named network namespace, without a shell.
//
// The program is started vfork-style (ToolStart.h) and execv'd from an
// argument vector whose first entry is its absolute path (no search of
// PATH). Before the exec the child enters the namespace with setns; the
// caller never leaves its own. The program starts with no signal blocked and
// with no descriptor of the caller's but its standard three. The caller's
// whole text is written, before the program starts, into a file that becomes
// the program's standard input, read from its start (a sealed memory file,
// or an unlinked temporary file where memory files cannot be made;
// ToolInput.h): the program finds all of it from its first read, so a caller
// killed while the program runs cannot leave it with a cut text. Standard
// output and standard error are read while it runs.
//
// Every run has a time limit: a program still running when it has passed
// (one that hangs, or waits for input it will never get) is killed together
// with every process of its process group, reaped, and reported as ended by
// SIGKILL with `timedOut` set, so a caller never waits longer than the limit
// plus the time the kill takes.
//
// A run may also watch a stop request of the caller's (StopRequest.h): once
// a stop is asked, no program starts, and one running is killed the same way
// at once and reported with `stopped` set; what it did is unknown. The wait
// for its end after the kill is bounded too (half a second: a program held
// in the kernel is left unreaped), so that nothing holds the caller's stop.

#include <chrono>
#include <string>
#include <vector>

#include "netns/StopRequest.h"
#include "netns/ToolInput.h"

namespace Mivo {

class NetnsCommand {
 public:
  struct Result {
    // The program was started (the namespace entered and the exec done).
    bool ran = false;
    // Its exit code; 128 + the signal number when a signal ended it; -1 when
    // it did not run or its status was lost.
    int exitStatus = -1;
    // Everything it wrote to standard output and standard error.
    std::string output;
    // Why it did not run, when it did not.
    std::string failure;
    // It was killed because it outlived the time limit.
    bool timedOut = false;
    // A stop was asked: it was killed (ran) or never started (not ran).
    bool stopped = false;

    bool succeeded() const { return ran && exitStatus == 0; }
  };

  // The time limit of a run unless the caller gives another: more than ten
  // times what one restore of a rebuild of ten thousand rules takes (about
  // 0.35 s), and short enough that a hanging program stalls the caller's
  // activity loop only briefly.
  static constexpr std::chrono::milliseconds kTimeLimit{5000};

  struct Settings {
    std::chrono::milliseconds timeLimit = kTimeLimit;
    // Watched while the program runs, and looked at before it starts; none: nothing.
    const StopRequest* stop = nullptr;
    // Where the input goes (ToolInput.h).
    ToolInputKind input = ToolInputKind::any;
    // Mark descriptors one by one, as where close_range is missing (ToolStart.h).
    bool withoutCloseRange = false;
  };

  // Runs argv (argv[0] an absolute path) in the namespace (own for "" and
  // "default"; a name that is not plain is refused without starting anything)
  // with `input` on its standard input, and waits for it to end, at most
  // `timeLimit` (see above).
  static Result run(const std::vector<std::string>& argv, const std::string& input,
                    const std::string& namespaceName,
                    std::chrono::milliseconds timeLimit = kTimeLimit);
  // The same in the namespace of an open namespace file (-1: the own), so
  // that the namespace entered is the one the caller examined.
  static Result runIn(int namespaceFd, const std::vector<std::string>& argv,
                      const std::string& input, std::chrono::milliseconds timeLimit = kTimeLimit);
  static Result runIn(int namespaceFd, const std::vector<std::string>& argv,
                      const std::string& input, const Settings& settings);
};

}  // namespace Mivo

#pragma once
// Running one program inside a named network namespace, without a shell.
//
// The program is started with fork and execv from an argument vector whose
// first entry is its absolute path (no search of PATH). Before the exec the
// child enters the namespace with setns; the caller never leaves its own. The
// caller's text is fed on standard input while standard output and standard
// error are read at the same time, so neither side can block the other
// whatever the sizes. A program that stops reading early (a rejected text)
// ends the feeding quietly: SIGPIPE never reaches the caller.

#include <string>
#include <vector>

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

    bool succeeded() const { return ran && exitStatus == 0; }
  };

  // Runs argv (argv[0] an absolute path) in the namespace (own for "" and
  // "default"; a name that is not plain is refused without starting anything)
  // with `input` on its standard input, and waits for it to end.
  static Result run(const std::vector<std::string>& argv, const std::string& input,
                    const std::string& namespaceName);
};

}  // namespace Mivo

#pragma once
// Running vantor-host (or any program) from a test as a user runs it: no
// shell, standard output and error into files, the exit status as a shell
// reports it. Also the small file helpers those tests share.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace VantorTest {

// The whole content of a file ("" when it cannot be read).
std::string slurp(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

// A folder of its own for a test's files, removed with what it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct StartOptions {
  // Drop the capabilities that change packet filters (CAP_NET_ADMIN,
  // CAP_NET_RAW) from the child's bounding set before it runs: whatever it
  // starts cannot apply anything.
  bool unableToApply = false;
  // Settings of the child's environment after the trace is turned off:
  // "NAME=value" sets, "NAME" removes.
  std::vector<std::string> env;
};

// Starts `program` with the arguments, its output and errors going to the
// files (created, mode 0600). The ring-buffer trace of the child is off.
pid_t startProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& outPath, const std::string& errPath,
                   StartOptions options = {});
// Waits for the child; its exit status, or 128 + the signal that ended it.
int exitStatusOf(pid_t pid);
// The same, waiting at most `seconds`: none when the child still runs then
// (it is left running), -1 when it cannot be waited for.
std::optional<int> exitStatusWithin(pid_t pid, int seconds);
// One field of a process's /proc/<pid>/status ("SigBlk"), its value without
// the blanks before it; "" when there is none.
std::string procStatusField(pid_t pid, const std::string& field);

}  // namespace VantorTest

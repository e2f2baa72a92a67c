/*
 * Starts a program in a forked child with its output sent to files, waits for it with or without a
 * time limit, and reads files and process status for the tests. A pid from startProgram goes to
 * exitStatusOf or exitStatusWithin, which reap the child, so its status can be collected once.
 */
#include "support/HostProcess.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace VantorTest {

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::trunc) << text;
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/vantor-test-files-XXXXXX";
  if (::mkdtemp(tmpl)) path_ = tmpl;
}

// An empty path means that no folder was made. The error_code form keeps a failed removal from
// throwing out of the destructor.
TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

pid_t startProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& outPath, const std::string& errPath, StartOptions options) {
  const pid_t pid = ::fork();
  // The parent also returns here when fork fails, with -1, which both waiting functions turn into
  // a result of -1.
  if (pid != 0) return pid;
  // The bounding set limits what the coming execv can grant, so the drop must precede it. The
  // child leaves by _exit, which skips the exit handlers and stdio buffers inherited from the
  // test.
  if (options.unableToApply && (::prctl(PR_CAPBSET_DROP, CAP_NET_ADMIN, 0, 0, 0) != 0 ||
                                ::prctl(PR_CAPBSET_DROP, CAP_NET_RAW, 0, 0, 0) != 0)) {
    ::_exit(126);
  }
  const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (outFd < 0 || errFd < 0) ::_exit(126);
  ::dup2(outFd, 1);
  ::dup2(errFd, 2);
  ::setenv("TELLMARK_DISABLE", "1", 1);
  // Applied after TELLMARK_DISABLE is set, so a setting can override it. The split is at the first
  // '=': "A=b=c" sets A to "b=c".
  for (const std::string& setting : options.env) {
    const size_t eq = setting.find('=');
    if (eq == std::string::npos) {
      ::unsetenv(setting.c_str());
    } else {
      ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
  }
  std::string path = program;
  // execv wants writable char pointers, so argv points into these copies, which must not change
  // until the call.
  std::vector<std::string> copy = args;
  std::vector<char*> argv{path.data()};
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(path.c_str(), argv.data());
  ::_exit(127);
}

namespace {

// The exit status as a shell reports it: the code, or 128 + the signal.
int shellStatus(int wstatus) {
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

}  // namespace

int exitStatusOf(pid_t pid) {
  int wstatus = 0;
  if (pid <= 0 || ::waitpid(pid, &wstatus, 0) != pid) return -1;
  return shellStatus(wstatus);
}

std::optional<int> exitStatusWithin(pid_t pid, int seconds) {
  if (pid <= 0) return -1;
  // Polls 20 times a second: 2 seconds give 40 tries, 50 ms apart. With 0 seconds the child is not
  // polled at all.
  for (int i = 0; i < seconds * 20; ++i) {
    int wstatus = 0;
    const pid_t ended = ::waitpid(pid, &wstatus, WNOHANG);
    if (ended == pid) return shellStatus(wstatus);
    if (ended < 0) return -1;
    ::usleep(50 * 1000);
  }
  return std::nullopt;
}

std::string procStatusField(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    // The colon makes the whole field name match, so "Sig" does not find "SigBlk".
    if (line.rfind(field + ":", 0) == 0) {
      const size_t at = line.find_first_not_of(" \t", field.size() + 1);
      return at == std::string::npos ? "" : line.substr(at);
    }
  }
  return "";
}

}  // namespace VantorTest

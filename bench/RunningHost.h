#pragma once
// vantor-host running in a namespace on a state file, for the benchmarks
// that time what a signal makes it do; killed when it goes.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>

#include "KernelFloor.h"
#include "support/HostProcess.h"
#include "support/NetnsHarness.h"

namespace VantorBench {

class RunningHost {
 public:
  RunningHost(const std::string& ns, const std::string& statePath, const VantorTest::TempDir& dir)
      : statusPath_(dir.file("status.json")) {
    pid_ = VantorTest::startProgram(
        VantorTest::systemTool("ip"),
        {"netns", "exec", ns, VANTOR_HOST_PATH, "--state", statePath, "--status-out", statusPath_},
        dir.file("host-out"), dir.file("host-err"));
  }
  ~RunningHost() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    VantorTest::exitStatusOf(pid_);
  }
  RunningHost(const RunningHost&) = delete;
  RunningHost& operator=(const RunningHost&) = delete;

  // Has the host blocked its signals (until then, one would end it)?
  bool ready() const {
    for (int i = 0; i < 10000; ++i) {
      const std::string status = VantorTest::slurp("/proc/" + std::to_string(pid_) + "/status");
      const size_t at = status.find("SigBlk:\t");
      if (at == std::string::npos) return false;
      const unsigned long long blocked = std::stoull(status.substr(at + 8, 16), nullptr, 16);
      if (blocked & (1ull << (SIGUSR1 - 1))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Sends the signals in that order and waits for the status file, which
  // comes once what the signals before SIGUSR1 asked for has returned to
  // the loop; the milliseconds from the signals to the file, or -1 after 30 s.
  double statusAfter(std::initializer_list<int> signals) const {
    ::unlink(statusPath_.c_str());
    const auto start = Clock::now();
    for (const int signo : signals) ::kill(pid_, signo);
    while (msSince(start) < 30000) {
      if (::access(statusPath_.c_str(), F_OK) == 0 && !VantorTest::slurp(statusPath_).empty()) {
        return msSince(start);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
  }

 private:
  std::string statusPath_;
  pid_t pid_ = -1;
};

}  // namespace VantorBench

#pragma once
// What the host kernel tests share: the lab
// switch as a state file with its VRF red in a test namespace, and a host
// run in a namespace, either to its end or in the background.

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/HostProcess.h"
#include "support/NetnsHarness.h"

namespace VantorTest {

// The lab switch (or another example of examples/) with the VRF red in the
// given namespace.
nlohmann::json labWithRed(const std::string& redNamespace, const std::string& example = "lab.json");
// The same, as the file "state.json" in `dir`; returns its path.
std::string labWithRedIn(const TempDir& dir, const std::string& redNamespace,
                         const std::string& example = "lab.json");

// The rule sets of both families of a namespace ("" is the test's own).
std::vector<std::string> bothFamilies(const std::string& ns);

// vantor-host running in a namespace until stopped, its standard output
// and error in files of `dir`, with the given environment settings
// ("NAME=value") added to its own.
class BackgroundHostIn {
 public:
  BackgroundHostIn(const std::string& ns, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const TempDir& dir);
  // Stops it with SIGKILL when the test did not stop it.
  ~BackgroundHostIn();
  BackgroundHostIn(const BackgroundHostIn&) = delete;
  BackgroundHostIn& operator=(const BackgroundHostIn&) = delete;

  pid_t pid() const { return pid_; }
  std::string errors() const { return slurp(errPath_); }
  // Waits until the host has written nothing to its trace file for a while,
  // then has it write its status file (SIGUSR1) and reads it; null when it
  // wrote none.
  nlohmann::json settledStatus(const std::string& tracePath, const std::string& statusPath) const;
  // Sends the signal and waits for the end; the exit status, 128 + signal.
  int stop(int signo);

 private:
  pid_t pid_ = -1;
  std::string errPath_;
};

}  // namespace VantorTest

#pragma once
// What the host kernel tests share: the lab
// switch as a state file with its VRF red in a test namespace, and a host
// run in a namespace, either to its end or in the background.

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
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

// The rule sets of a namespace with every chain's generation number (the
// first run of digits of a declared chain's name) taken out, so that two
// rule sets built alike compare equal whatever chain numbers they drew.
std::vector<std::string> shapeOf(const std::string& ns);
// A rule set's shape (shapeOf) with the chains in the order of their names:
// the declarations first, then each chain's rules in their order (the save
// tool lists chains in the order of their numbered names, which differ from
// one run to the next).
std::vector<std::string> byChain(std::vector<std::string> lines);
// Whether one of the lines holds `part`.
bool holdsLine(const std::vector<std::string>& lines, const std::string& part);
// How many of the process's raw sockets (IPv4, IPv6) live in the namespace.
std::pair<int, int> rawSocketsIn(const std::string& ns, pid_t pid);
// How many of the process's packet sockets live in the namespace.
int packetSocketsIn(const std::string& ns, pid_t pid);
// Whether one of the process's descriptors is the namespace file of that inode.
bool holdsNamespaceFile(pid_t pid, uint64_t inode);
// Whether the test runs in the machine's own network namespace: that of
// process 1, or, where that is hidden, of the kernel's threads (process 2).
// False when neither can be seen. This holds only when the test's /proc
// belongs to the initial PID namespace, as it does where the tests run.
bool testRunsInInitialNamespace();

// Files bound over others (source, target) in a mount namespace of the
// host's own, so that it alone sees them: a test's restore tool in place of
// the installed one, say.
using FileBinds = std::vector<std::pair<std::string, std::string>>;
// `tool` over the files the installed legacy restore tools resolve to.
FileBinds restoreToolBinds(const std::string& tool);

// The installed legacy restore tools as a host run with binds() sees them:
// a script that logs each call and, as told for each tool by its name
// ("iptables-legacy-restore", "ip6tables-legacy-restore"), refuses, fails
// or hangs, or otherwise runs a copy of the installed tool.
class ScriptedRestoreTools {
 public:
  enum class Mode {
    real,    // runs the installed tool
    refuse,  // says "<tool>: line 2 failed" on standard error, exits 1
    fail,    // reads its input, exits 3
    hang,    // reads its input, then sleeps a minute
  };
  ScriptedRestoreTools();
  // What the tool of that name does from now on.
  void set(const std::string& tool, Mode mode);
  // What both tools do from now on.
  void setBoth(Mode mode);
  FileBinds binds() const { return restoreToolBinds(dir_.file("tool")); }
  // Waits up to `seconds` for the first call of either tool; true once one came.
  bool calledWithin(int seconds) const;
  // How many times either tool has been called.
  size_t calls() const;
  // Waits up to `seconds` for the first hanging tool to be asleep; its
  // process id, or -1.
  pid_t hangingWithin(int seconds) const;

 private:
  TempDir dir_;
};

// vantor-host running in a namespace until stopped, its standard output
// and error in files of `dir`, with the given environment settings
// ("NAME=value") added to its own.
class BackgroundHostIn {
 public:
  // With `binds`, the host runs in a mount namespace of its own in which
  // each source stands over its target (see restoreToolBinds).
  BackgroundHostIn(const std::string& ns, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const TempDir& dir,
                   const FileBinds& binds = {});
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
  // The same, waiting at most `seconds`: none when it still runs then.
  std::optional<int> stopWithin(int signo, int seconds);

 private:
  pid_t pid_ = -1;
  std::string errPath_;
};

// vantor-host running in a namespace on a state file the test changes: the
// file "state.json" of its own temporary folder, with "--status-out" to
// "status.json" there and its traces (VANTOR_TRACE=`trace`) in "trace".
class StateFileHost {
 public:
  StateFileHost(const std::string& ns, nlohmann::json state, const std::string& trace,
                const std::vector<std::string>& env = {}, const FileBinds& binds = {});

  nlohmann::json& state() { return state_; }
  void writeState();
  // Writes the state file and has the host read it again (SIGHUP).
  void signalReload();
  pid_t pid() const { return host_->pid(); }
  std::string errors() const { return host_->errors(); }
  int stop() { return host_->stop(SIGTERM); }
  std::optional<int> stopWithin(int signo, int seconds) {
    return host_->stopWithin(signo, seconds);
  }
  std::string tracePath() const { return dir_.file("trace"); }
  std::string statePath() const { return dir_.file("state.json"); }
  std::string statusPath() const { return dir_.file("status.json"); }
  // BackgroundHostIn::settledStatus on this host's files.
  nlohmann::json settledStatus() const { return host_->settledStatus(tracePath(), statusPath()); }
  // The trace written since the last call.
  std::string traceSinceLast();

 private:
  TempDir dir_;
  nlohmann::json state_;
  std::unique_ptr<BackgroundHostIn> host_;
  size_t traceSeen_ = 0;
};

}  // namespace VantorTest

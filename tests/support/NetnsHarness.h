#pragma once
// Network-namespace harness for kernel tests.
//
// TestNetns makes a uniquely named namespace ("vt-<pid>-<n>") and removes it
// when it goes, so a failing test cleans up like a passing one; VethPair
// links two of them. Programs run without a shell (fork and execv with an
// argument vector), entering a namespace with setns. The save helpers read a
// namespace's iptables tables through the legacy save tools.

#include <cstdint>
#include <string>
#include <vector>

namespace VantorTest {

enum class IpFamily { ipv4, ipv6 };

struct RunResult {
  int exitStatus = -1;  // exit code; 128 + signal; -1 when it did not run
  std::string out;
  std::string err;
};

// Runs argv (argv[0] an absolute path) inside the named namespace ("" is the
// test's own), with `input` on standard input.
RunResult runIn(const std::string& ns, const std::vector<std::string>& argv,
                const std::string& input = "");
// The first of /usr/sbin, /sbin, /bin that holds the program, or "".
std::string systemTool(const std::string& name);
// Runs the ip tool with the arguments; throws std::runtime_error when it fails.
void ipCommand(const std::vector<std::string>& args);

class TestNetns {
 public:
  // Creates the namespace with its loopback up; throws std::runtime_error on failure.
  TestNetns();
  ~TestNetns();
  TestNetns(const TestNetns&) = delete;
  TestNetns& operator=(const TestNetns&) = delete;

  const std::string& name() const { return name_; }
  // The inode of the namespace file (a namespace's identity).
  uint64_t inode() const;
  // Deletes the namespace; its name stays this object's.
  void remove();
  // Makes a new namespace under the name (loopback up), after remove().
  void add();

 private:
  std::string name_;
  bool present_ = false;
};

// A second name for a network namespace: its file bind-mounted as another
// name ("vt-<pid>-<n>") of the namespace folder. Unmounted and removed when
// it goes; throws std::runtime_error when it cannot be made.
class NetnsAlias {
 public:
  // `nsFilePath`: a namespace file (/var/run/netns/<name>, /proc/self/ns/net).
  explicit NetnsAlias(const std::string& nsFilePath);
  ~NetnsAlias();
  NetnsAlias(const NetnsAlias&) = delete;
  NetnsAlias& operator=(const NetnsAlias&) = delete;

  const std::string& name() const { return name_; }
  static std::string fileOf(const TestNetns& ns) { return "/var/run/netns/" + ns.name(); }

 private:
  std::string name_;
};

// A veth link with one end in each namespace, both ends up with the given
// addresses ("192.0.2.1/24"; empty for none). Removed when it goes.
class VethPair {
 public:
  VethPair(const TestNetns& a, const std::string& addressA, const TestNetns& b,
           const std::string& addressB);
  ~VethPair();
  VethPair(const VethPair&) = delete;
  VethPair& operator=(const VethPair&) = delete;

  const std::string& nameA() const { return nameA_; }
  const std::string& nameB() const { return nameB_; }

 private:
  std::string nsA_;
  std::string nameA_;
  std::string nameB_;
};

// The save tool's text of one table of the namespace ("" is the test's own),
// with packet and byte counters when asked.
std::string iptablesSave(const std::string& ns, IpFamily family,
                         const std::string& table = "filter", bool counters = false);
// The chain declarations and rule lines of a save text, in order, with
// comments, table and COMMIT lines and all counters removed
// (":INPUT ACCEPT", ":FOO -", "-A FOO -j ACCEPT").
std::vector<std::string> tableLines(const std::string& saveText);
// The rule lines of one chain ("-A <chain> ...") in a save text.
std::vector<std::string> chainRules(const std::string& saveText, const std::string& chain);

struct RuleCounters {
  uint64_t packets = 0;
  uint64_t bytes = 0;
  std::string rule;  // the rule line without its counters
};
// The counters of each rule of a chain, in order, read with the save tool.
std::vector<RuleCounters> chainCounters(const std::string& ns, IpFamily family,
                                        const std::string& chain,
                                        const std::string& table = "filter");

}  // namespace VantorTest

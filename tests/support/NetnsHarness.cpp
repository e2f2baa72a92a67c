/*
 * Runs programs inside network namespaces and builds the namespaces, aliases and veth links that
 * kernel tests need. runIn does the work: it forks, enters the namespace in the child, feeds input
 * and collects output, and the other helpers reach the ip and save tools through it. Objects undo
 * in their destructors what their constructors set up, and ipCommand turns a failed setup step
 * into an exception. All generated names draw on one counter, so they stay distinct within the
 * process. The text helpers at the end reduce save output to comparable lines or per-rule
 * counters.
 */
#include "support/NetnsHarness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace VantorTest {

namespace {

// Shared by TestNetns, NetnsAlias and VethPair. It is a plain counter without locking, so these
// objects are to be created from one thread.
unsigned nextId = 0;

std::string nsFile(const std::string& ns) { return "/var/run/netns/" + ns; }

// Runs in the forked child and leaves only through execv or _exit, so the parent's destructors and
// exit handlers do not run a second time. SIGPIPE goes back to its default first because an
// ignored signal stays ignored across execv.
[[noreturn]] void childRun(const std::string& ns, const std::vector<std::string>& argv, int in,
                           int out, int err) {
  ::signal(SIGPIPE, SIG_DFL);
  if (!ns.empty()) {
    const int fd = ::open(nsFile(ns).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
      // The dup2 calls come later, so this message goes to the test's own stderr and not into
      // RunResult::err; the caller sees status 126.
      std::fprintf(stderr, "cannot enter namespace %s: %s\n", ns.c_str(), std::strerror(errno));
      ::_exit(126);
    }
  }
  if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
    ::_exit(126);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
  ::_exit(127);
}

// Returns false once the descriptor is finished, by end of file or a real error, and then closes
// it and sets the caller's variable to -1. EINTR and EAGAIN count as still open.
bool readSome(int& fd, std::string& into) {
  char buf[16384];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) {
    into.append(buf, static_cast<size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
    return true;
  }
  ::close(fd);
  fd = -1;
  return false;
}

// Feeds input and collects both outputs at once so no pipe can fill up.
void pumpPipes(int in, int out, int err, const std::string& input, RunResult& result) {
  size_t offset = 0;
  // Closing at once gives the program end of file on its standard input instead of a wait for
  // data.
  if (input.empty()) {
    ::close(in);
    in = -1;
  }
  while (in >= 0 || out >= 0 || err >= 0) {
    // poll skips entries with a negative descriptor, so a closed stream can stay in the array.
    // After EINTR revents are still 0 and the loop simply polls again.
    pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
    if (::poll(fds, 3, -1) < 0 && errno != EINTR) {
      break;
    }
    if (out >= 0 && fds[0].revents) {
      readSome(out, result.out);
    }
    if (err >= 0 && fds[1].revents) {
      readSome(err, result.err);
    }
    if (in >= 0 && fds[2].revents) {
      const ssize_t n = ::write(in, input.data() + offset, input.size() - offset);
      if (n > 0) {
        offset += static_cast<size_t>(n);
      }
      // Closing after the last byte signals end of input. A write error such as EPIPE, from a
      // program that stopped reading, also ends the feeding while both outputs are still
      // collected.
      if ((n < 0 && errno != EINTR && errno != EAGAIN) || offset == input.size()) {
        ::close(in);
        in = -1;
      }
    }
  }
  for (int fd : {in, out, err}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

std::string describe(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& a : argv) {
    text += (text.empty() ? "" : " ") + a;
  }
  return text;
}

// Namespaces left by an earlier test process that was killed before its
// destructors ran.
void removeStaleNamespaces() {
  DIR* dir = ::opendir("/var/run/netns");
  if (!dir) {
    return;
  }
  // Names are gathered first and deleted after closedir, so the folder does not change while it is
  // being read.
  std::vector<std::string> stale;
  while (dirent* entry = ::readdir(dir)) {
    int pid = 0;
    // Signal 0 only probes the process. For "vt-4242-0" the namespace is stale only if process
    // 4242 no longer exists (ESRCH); EPERM means it is alive under another user, so its namespace
    // stays.
    if (std::sscanf(entry->d_name, "vt-%d-", &pid) == 1 && pid > 0 && pid != ::getpid() &&
        ::kill(pid, 0) != 0 && errno == ESRCH) {
      stale.push_back(entry->d_name);
    }
  }
  ::closedir(dir);
  for (const std::string& name : stale) {
    runIn("", {systemTool("ip"), "netns", "del", name});
  }
}

}  // namespace

std::string systemTool(const std::string& name) {
  for (const char* folder : {"/usr/sbin/", "/sbin/", "/bin/"}) {
    std::string path = folder + name;
    if (::access(path.c_str(), X_OK) == 0) {
      return path;
    }
  }
  return {};
}

RunResult runIn(const std::string& ns, const std::vector<std::string>& argv,
                const std::string& input) {
  RunResult result;
  // Also catches a tool that systemTool did not find, whose path is empty. The status stays -1,
  // which callers treat as failure.
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') {
    result.err = "not an absolute program path: " + describe(argv);
    return result;
  }
  int in[2], out[2], err[2];
  // Close-on-exec keeps the parent's pipe ends out of the program; if it inherited the write end
  // of its own input, it would never see end of file. The copies made by dup2 on 0, 1 and 2 do not
  // carry the flag.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  // The test itself must survive a program that stops reading its input.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) {
    childRun(ns, argv, in[0], out[1], err[1]);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    result.err = std::string("fork: ") + std::strerror(errno);
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
  } else {
    pumpPipes(in[1], out[0], err[0], input, result);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit code 3 gives 3; death by SIGKILL (9) gives 137.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
  return result;
}

void ipCommand(const std::vector<std::string>& args) {
  std::vector<std::string> argv{systemTool("ip")};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = runIn("", argv);
  if (r.exitStatus != 0) {
    throw std::runtime_error(describe(argv) + " failed (" + std::to_string(r.exitStatus) +
                             "): " + r.err);
  }
}

TestNetns::TestNetns() {
  // Only while no id has been handed out, so the clean-up is not repeated for later namespaces.
  if (nextId == 0) {
    removeStaleNamespaces();
  }
  name_ = "vt-" + std::to_string(::getpid()) + "-" + std::to_string(nextId++);
  add();
}

void TestNetns::add() {
  if (present_) return;
  ipCommand({"netns", "add", name_});
  // Set before the loopback step so that remove() in the handler really deletes the namespace. A
  // constructor that throws gets no destructor call, so this is the only clean-up on that path.
  present_ = true;
  try {
    ipCommand({"-n", name_, "link", "set", "lo", "up"});
  } catch (...) {
    remove();
    throw;
  }
}

void TestNetns::remove() {
  if (!present_) return;
  // Cleared even if the deletion fails, so it is tried once. Failure is printed, not thrown,
  // because the destructor calls this too.
  present_ = false;
  const RunResult r = runIn("", {systemTool("ip"), "netns", "del", name_});
  if (r.exitStatus != 0) {
    std::fprintf(stderr, "could not remove test namespace %s: %s\n", name_.c_str(), r.err.c_str());
  }
}

TestNetns::~TestNetns() { remove(); }

uint64_t TestNetns::inode() const {
  struct stat st {};
  if (::stat(nsFile(name_).c_str(), &st) != 0) {
    throw std::runtime_error("stat " + nsFile(name_) + ": " + std::strerror(errno));
  }
  return st.st_ino;
}

NetnsAlias::NetnsAlias(const std::string& nsFilePath)
    : name_("vt-" + std::to_string(::getpid()) + "-" + std::to_string(nextId++)) {
  const std::string path = nsFile(name_);
  // A bind mount needs an existing target file; O_EXCL refuses a name already in use.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
  if (fd < 0) throw std::runtime_error("create " + path + ": " + std::strerror(errno));
  ::close(fd);
  if (::mount(nsFilePath.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    // Saved because unlink may overwrite errno.
    const int err = errno;
    ::unlink(path.c_str());
    throw std::runtime_error("bind " + nsFilePath + " to " + path + ": " + std::strerror(err));
  }
}

NetnsAlias::~NetnsAlias() {
  const std::string path = nsFile(name_);
  ::umount2(path.c_str(), MNT_DETACH);
  ::unlink(path.c_str());
}

VethPair::VethPair(const TestNetns& a, const std::string& addressA, const TestNetns& b,
                   const std::string& addressB)
    : nsA_(a.name()) {
  const std::string id = std::to_string(nextId++);
  // Id 7 gives "vt7a" and "vt7b", short enough for the kernel's limit of 15 characters on
  // interface names.
  nameA_ = "vt" + id + "a";
  nameB_ = "vt" + id + "b";
  ipCommand({"-n", a.name(), "link", "add", nameA_, "type", "veth", "peer", "name", nameB_, "netns",
             b.name()});
  const std::pair<std::string, std::string> ends[] = {{a.name(), nameA_}, {b.name(), nameB_}};
  const std::string addresses[] = {addressA, addressB};
  for (int i = 0; i < 2; ++i) {
    if (!addresses[i].empty()) {
      ipCommand({"-n", ends[i].first, "addr", "add", addresses[i], "dev", ends[i].second});
    }
    ipCommand({"-n", ends[i].first, "link", "set", ends[i].second, "up"});
  }
}

// Deleting one end makes the kernel remove its peer as well. The result is ignored, so a link
// already gone with its namespace is no error.
VethPair::~VethPair() { runIn("", {systemTool("ip"), "-n", nsA_, "link", "del", nameA_}); }

std::string iptablesSave(const std::string& ns, IpFamily family, const std::string& table,
                         bool counters) {
  const std::string tool =
      systemTool(family == IpFamily::ipv4 ? "iptables-legacy-save" : "ip6tables-legacy-save");
  std::vector<std::string> argv{tool, "-t", table};
  if (counters) {
    argv.push_back("-c");
  }
  const RunResult r = runIn(ns, argv);
  if (r.exitStatus != 0) {
    throw std::runtime_error(describe(argv) + " failed: " + r.err);
  }
  return r.out;
}

std::vector<std::string> tableLines(const std::string& saveText) {
  std::vector<std::string> lines;
  std::istringstream in(saveText);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line[0] == '*' || line == "COMMIT") {
      continue;
    }
    // "[5:420] -A FOO -j ACCEPT" becomes "-A FOO -j ACCEPT", and below ":INPUT ACCEPT [5:420]"
    // becomes ":INPUT ACCEPT".
    if (line[0] == '[') {  // "[pkts:bytes] -A ..."
      const size_t end = line.find("] ");
      line = end == std::string::npos ? line : line.substr(end + 2);
    } else if (line[0] == ':') {  // ":CHAIN POLICY [pkts:bytes]"
      const size_t open = line.rfind(" [");
      line = open == std::string::npos ? line : line.substr(0, open);
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> chainRules(const std::string& saveText, const std::string& chain) {
  std::vector<std::string> rules;
  // The trailing space keeps chain FOO from matching rules of FOOBAR.
  const std::string prefix = "-A " + chain + " ";
  for (const std::string& line : tableLines(saveText)) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      rules.push_back(line);
    }
  }
  return rules;
}

std::vector<RuleCounters> chainCounters(const std::string& ns, IpFamily family,
                                        const std::string& chain, const std::string& table) {
  std::vector<RuleCounters> counters;
  const std::string prefix = "-A " + chain + " ";
  std::istringstream in(iptablesSave(ns, family, table, true));
  for (std::string line; std::getline(in, line);) {
    unsigned long long packets = 0, bytes = 0;
    int consumed = 0;
    // sscanf does not count %n in its result, so 2 alone does not prove that the "] " part
    // matched; consumed stays 0 if it did not. For "[5:420] -A FOO -j ACCEPT" it is 8, where the
    // rule text starts.
    if (std::sscanf(line.c_str(), "[%llu:%llu] %n", &packets, &bytes, &consumed) == 2 &&
        consumed > 0 && line.compare(static_cast<size_t>(consumed), prefix.size(), prefix) == 0) {
      counters.push_back(RuleCounters{packets, bytes, line.substr(static_cast<size_t>(consumed))});
    }
  }
  return counters;
}

}  // namespace VantorTest

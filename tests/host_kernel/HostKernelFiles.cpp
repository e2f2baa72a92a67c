/*
 * Builds what the tests run the host on and reads back what it did. State files are made from the
 * examples with one VRF moved to a test namespace, and a forked child enters that namespace, binds
 * any replacement tools over the installed ones and becomes the host. Rule sets are read per
 * namespace and normalised so that two runs can be compared, while sockets and namespace files are
 * found through /proc. The tests, the host and the scripted tools share no memory: they work
 * together through files in a temporary folder, signals and process ids. Waiting is therefore done
 * by polling.
 */
#include "HostKernelFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

namespace VantorTest {

nlohmann::json labWithRed(const std::string& redNamespace, const std::string& example) {
  nlohmann::json state =
      nlohmann::json::parse(slurp(std::string(VANTOR_SOURCE_DIR) + "/examples/" + example));
  // The slashes belong to one literal key, as operator[] with a string does not walk a path. It
  // also creates missing members, so an example without red gains an entry holding just this
  // setting.
  state["cell/1/ip/vrf/status/local"]["red"]["networkNamespace"] = redNamespace;
  return state;
}

std::string labWithRedIn(const TempDir& dir, const std::string& redNamespace,
                         const std::string& example) {
  const std::string path = dir.file("state.json");
  // The unnamed stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path) << labWithRed(redNamespace, example).dump();
  return path;
}

std::vector<std::string> bothFamilies(const std::string& ns) {
  std::vector<std::string> lines = tableLines(iptablesSave(ns, IpFamily::ipv4));
  for (const std::string& line : tableLines(iptablesSave(ns, IpFamily::ipv6))) {
    // The prefix keeps equal rules of the two families apart. shapeOf and byChain rely on its
    // exact five characters.
    lines.push_back("ipv6 " + line);
  }
  return lines;
}

// The rule sets of a namespace with every chain's generation number (the
// first run of digits of a declared chain's name) taken out, so that two
// rule sets built alike compare equal whatever chain numbers they drew.
std::vector<std::string> shapeOf(const std::string& ns) {
  std::vector<std::string> lines = bothFamilies(ns);
  std::set<std::string> chains;
  for (const std::string& l : lines) {
    // The index of the colon that opens a declaration: 0 for IPv4, 5 behind the family prefix. In
    // ":SSH_12 - [0:0]" the next space is at 7, so the name is the 6 characters from 1, "SSH_12".
    const size_t at = l.rfind(":", 0) == 0 ? 0 : l.rfind("ipv6 :", 0) == 0 ? 5 : std::string::npos;
    if (at != std::string::npos) chains.insert(l.substr(at + 1, l.find(' ', at) - at - 1));
  }
  // The first run of digits of a chain name as "#".
  const auto withoutGeneration = [](const std::string& name) {
    // "SSH_12_3" becomes "SSH_#_3", while a name without digits, such as "INPUT", stays as it is.
    const size_t at = name.find_first_of("0123456789");
    if (at == std::string::npos) return name;
    const size_t end = name.find_first_not_of("0123456789", at);
    return name.substr(0, at) + "#" + (end == std::string::npos ? "" : name.substr(end));
  };
  for (std::string& l : lines) {
    std::istringstream words(l);
    std::string out, w;
    while (words >> w) {
      const bool declared = w.size() > 1 && w[0] == ':';
      // Just whole words that name a declared chain are changed, so the digits of ports and
      // addresses still count in a comparison. All declarations must be collected before this
      // pass.
      if (chains.contains(declared ? w.substr(1) : w)) {
        w = withoutGeneration(w);
      }
      out += (out.empty() ? "" : " ") + w;
    }
    l = out;
  }
  return lines;
}

std::vector<std::string> byChain(std::vector<std::string> lines) {
  const auto key = [](const std::string& line) {
    const bool v6 = line.rfind("ipv6 ", 0) == 0;
    std::istringstream words(v6 ? line.substr(5) : line);
    std::string first, chain;
    words >> first >> chain;
    const bool declared = first.rfind(":", 0) == 0;
    // False sorts before true, so IPv4 comes before IPv6 and declarations before rules. "-A SSH -j
    // ACCEPT" gets the key (false, true, "SSH").
    return std::tuple(v6, !declared, declared ? first : chain);
  };
  // The sort must be stable: rules of one chain have equal keys, and their order is part of what
  // the rule set means.
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
  return lines;
}

bool holdsLine(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines) {
    if (l.find(part) != std::string::npos) return true;
  }
  return false;
}

namespace {

// The socket inodes of a process.
std::set<std::string> socketsOf(pid_t pid) {
  std::set<std::string> inodes;
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = opendir(dir.c_str());
  if (!d) return inodes;
  while (dirent* e = readdir(d)) {
    char target[128] = {};
    // readlink adds no terminator, so the length comes from its result. It fails for "." and "..",
    // which then give an empty string and are passed over.
    const ssize_t n = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
    const std::string t(target, n > 0 ? size_t(n) : 0);
    // "socket:[12345]" has 14 characters: 8 go before the number and 1 after it, which leaves
    // "12345".
    if (t.rfind("socket:[", 0) == 0) inodes.insert(t.substr(8, t.size() - 9));
  }
  closedir(d);
  return inodes;
}

}  // namespace

namespace {

// How many of the process's sockets a table of /proc/net in the namespace
// lists, the socket's inode in field `inodeField`.
int socketsListedIn(const std::string& ns, pid_t pid, const std::string& table, size_t inodeField) {
  const std::set<std::string> own = socketsOf(pid);
  // /proc/net shows the namespace of the process that reads it, so cat has to run inside `ns`. A
  // socket the process holds from another namespace is missing from that table and is not counted.
  const RunResult r = runIn(ns, {systemTool("cat"), "/proc/net/" + table});
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);  // the heading
  int n = 0;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::vector<std::string> fields;
    for (std::string w; f >> w;) fields.push_back(w);
    if (fields.size() > inodeField && own.contains(fields[inodeField])) ++n;
  }
  return n;
}

}  // namespace

// How many of the process's raw sockets (IPv4, IPv6) live in the namespace.
std::pair<int, int> rawSocketsIn(const std::string& ns, pid_t pid) {
  // Fields count from zero in the data rows, where the queue sizes form one word joined by a
  // colon, unlike in the heading.
  return {socketsListedIn(ns, pid, "raw", 9), socketsListedIn(ns, pid, "raw6", 9)};
}

int packetSocketsIn(const std::string& ns, pid_t pid) {
  return socketsListedIn(ns, pid, "packet", 8);
}

bool holdsNamespaceFile(pid_t pid, uint64_t inode) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  const std::string wanted = "net:[" + std::to_string(inode) + "]";
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields no entries, and the answer is
  // false.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(entry.path(), linkError).string() == wanted) return true;
  }
  return false;
}

bool testRunsInInitialNamespace() {
  struct stat own {
  }, initial{};
  if (::stat("/proc/self/ns/net", &own) != 0) return false;
  if (::stat("/proc/1/ns/net", &initial) != 0 &&
      (slurp("/proc/2/comm") != "kthreadd\n" || ::stat("/proc/2/ns/net", &initial) != 0)) {
    return false;
  }
  return own.st_dev == initial.st_dev && own.st_ino == initial.st_ino;
}

FileBinds restoreToolBinds(const std::string& tool) {
  // The files the installed tools resolve to (one program for both, mostly).
  std::set<std::string> targets;
  for (const char* name : {"iptables-legacy-restore", "ip6tables-legacy-restore"}) {
    char real[PATH_MAX];
    const std::string path = systemTool(name);
    // Links are resolved because the bind has to cover the program file itself. The set keeps a
    // file that both names lead to from being bound twice.
    if (!path.empty() && ::realpath(path.c_str(), real)) targets.insert(real);
  }
  FileBinds binds;
  for (const std::string& target : targets) binds.emplace_back(tool, target);
  return binds;
}

ScriptedRestoreTools::ScriptedRestoreTools() {
  namespace fs = std::filesystem;
  // The script needs this copy: once it is bound over the installed file, running that path would
  // start the script again.
  fs::copy_file(fs::canonical(systemTool("iptables-legacy-restore")), dir_.file("real"));
  // The name it was called by selects the mode file, so one script serves both tools, and `exec
  // -a` passes that name on to the copy. A missing mode file leaves the mode empty and runs the
  // real tool. Since exec keeps the process id, the number logged in "hung" is later that of the
  // sleep.
  std::ofstream(dir_.file("tool"))
      << "#!/bin/bash\n"
      << "tool=${0##*/}\n"
      << "echo \"$0\" >> " << dir_.file("calls") << "\n"
      << "mode=$(cat " << dir_.path() << "/mode-$tool 2>/dev/null)\n"
      << "case \"$mode\" in\n"
      << "  refuse) echo \"$tool: line 2 failed\" >&2; exit 1 ;;\n"
      << "  fail) cat > /dev/null; exit 3 ;;\n"
      << "  hang) cat > /dev/null; echo $$ >> " << dir_.file("hung") << "; exec sleep 60 ;;\n"
      << "esac\n"
      << "exec -a \"$0\" " << dir_.file("real") << " \"$@\"\n";
  fs::permissions(dir_.file("tool"), fs::perms::owner_all);
}

// The script reads its mode at the start of a call, so a change affects later calls and not one
// already under way.
void ScriptedRestoreTools::set(const std::string& tool, Mode mode) {
  const std::string path = dir_.file("mode-" + tool);
  switch (mode) {
    case Mode::real:
      ::unlink(path.c_str());
      return;
    case Mode::refuse:
      writeFile(path, "refuse");
      return;
    case Mode::fail:
      writeFile(path, "fail");
      return;
    case Mode::hang:
      writeFile(path, "hang");
      return;
  }
}

void ScriptedRestoreTools::setBoth(Mode mode) {
  for (const char* tool : {"iptables-legacy-restore", "ip6tables-legacy-restore"}) set(tool, mode);
}

size_t ScriptedRestoreTools::calls() const {
  const std::string calls = slurp(dir_.file("calls"));
  return static_cast<size_t>(std::count(calls.begin(), calls.end(), '\n'));
}

pid_t ScriptedRestoreTools::hangingWithin(int seconds) const {
  // The pause sits in the loop's step, so `continue` waits too: 2 seconds make 200 tries of 10 ms.
  for (int i = 0; i < seconds * 100; ++i, usleep(10 * 1000)) {
    std::istringstream pids(slurp(dir_.file("hung")));
    pid_t pid = -1;
    if (!(pids >> pid)) continue;
    // The script has become the sleep once the process's name says so.
    if (slurp("/proc/" + std::to_string(pid) + "/comm") == "sleep\n") return pid;
  }
  return -1;
}

bool ScriptedRestoreTools::calledWithin(int seconds) const {
  for (int i = 0; i < seconds * 10 && slurp(dir_.file("calls")).empty(); ++i) {
    usleep(100 * 1000);
  }
  return !slurp(dir_.file("calls")).empty();
}

BackgroundHostIn::BackgroundHostIn(const std::string& ns, const std::vector<std::string>& args,
                                   const std::vector<std::string>& env, const TempDir& dir,
                                   const FileBinds& binds)
    : errPath_(dir.file("host-err")) {
  const std::string outPath = dir.file("host-out");
  pid_ = fork();
  // The parent leaves at once, without waiting for the host to start; a failed fork also ends
  // here, with pid_ at -1. Below, the child reports a failed step by its exit code, from 124 to
  // 127.
  if (pid_ != 0) return;
  const int nsFd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
  if (nsFd < 0 || setns(nsFd, CLONE_NEWNET) != 0) _exit(126);
  if (!binds.empty()) {
    // Mounts made outside still reach this namespace; its own stay in it.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0)
      _exit(125);
    for (const auto& [source, target] : binds) {
      if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(124);
    }
  }
  // dup2 clears close-on-exec on the copy, so the host keeps descriptors 1 and 2 while the ones
  // opened here vanish at exec.
  dup2(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), 1);
  dup2(open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), 2);
  setenv("TELLMARK_DISABLE", "1", 1);
  // putenv keeps the pointer it is given, hence the copy. Coming last, a test's setting replaces
  // an inherited one of the same name.
  for (const std::string& setting : env) putenv(strdup(setting.c_str()));
  std::string host = VANTOR_HOST_PATH;
  std::vector<std::string> copy = args;
  std::vector<char*> argv{host.data()};
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(host.c_str(), argv.data());
  _exit(127);
}

nlohmann::json BackgroundHostIn::settledStatus(const std::string& tracePath,
                                               const std::string& statusPath) const {
  off_t size = -1;
  // Six equal sizes in a row, about 300 ms, count as quiet, and 200 tries bound the wait to about
  // 10 seconds. A missing trace file reads as -1 and never counts as quiet.
  for (int quiet = 0, i = 0; quiet < 6 && i < 200; ++i) {
    usleep(50 * 1000);
    struct stat st {};
    const off_t now = ::stat(tracePath.c_str(), &st) == 0 ? st.st_size : -1;
    quiet = now >= 0 && now == size ? quiet + 1 : 0;
    size = now;
  }
  ::unlink(statusPath.c_str());
  // The old status file is removed before the signal, so whatever is read next was written
  // afterwards.
  kill(pid_, SIGUSR1);
  for (int i = 0; i < 200; ++i) {
    usleep(50 * 1000);
    // A missing or half-written file does not parse and is discarded without an exception, which
    // leads to another try.
    nlohmann::json read = nlohmann::json::parse(slurp(statusPath), nullptr, false);
    if (!read.is_discarded()) return read;
  }
  return nlohmann::json();
}

BackgroundHostIn::~BackgroundHostIn() {
  if (pid_ > 0) stop(SIGKILL);
}

std::optional<int> BackgroundHostIn::stopWithin(int signo, int seconds) {
  if (pid_ <= 0) return -1;
  kill(pid_, signo);
  const std::optional<int> status = exitStatusWithin(pid_, seconds);
  // After a timeout pid_ stays set, so a later stop or the destructor can still end the host.
  if (status) pid_ = -1;
  return status;
}

int BackgroundHostIn::stop(int signo) {
  if (pid_ <= 0) return -1;
  kill(pid_, signo);
  const int status = exitStatusOf(pid_);
  pid_ = -1;
  return status;
}

StateFileHost::StateFileHost(const std::string& ns, nlohmann::json state, const std::string& trace,
                             const std::vector<std::string>& env, const FileBinds& binds)
    : state_(std::move(state)) {
  // The state file must exist before the host starts. As host_ is declared after dir_, it is
  // destroyed first, which stops the host while its folder is still there.
  writeState();
  std::vector<std::string> settings = {"VANTOR_TRACE=" + trace, "VANTOR_TRACE_FILE=" + tracePath()};
  settings.insert(settings.end(), env.begin(), env.end());
  host_ = std::make_unique<BackgroundHostIn>(
      ns,
      std::vector<std::string>{"--state", dir_.file("state.json"), "--status-out", statusPath()},
      settings, dir_, binds);
}

void StateFileHost::writeState() {
  std::ofstream(dir_.file("state.json"), std::ios::trunc) << state_.dump();
}

void StateFileHost::signalReload() {
  writeState();
  kill(host_->pid(), SIGHUP);
}

std::string StateFileHost::traceSinceLast() {
  const std::string trace = slurp(tracePath());
  // The limit keeps substr from throwing when the trace has shrunk: with 500 bytes seen and 300
  // present, the result is empty and counting resumes from 300.
  const std::string since = trace.substr(std::min(traceSeen_, trace.size()));
  traceSeen_ = trace.size();
  return since;
}

}  // namespace VantorTest

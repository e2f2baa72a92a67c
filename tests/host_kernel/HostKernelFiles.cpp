#include "HostKernelFiles.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace VantorTest {

nlohmann::json labWithRed(const std::string& redNamespace, const std::string& example) {
  nlohmann::json state =
      nlohmann::json::parse(slurp(std::string(VANTOR_SOURCE_DIR) + "/examples/" + example));
  state["cell/1/ip/vrf/status/local"]["red"]["networkNamespace"] = redNamespace;
  return state;
}

std::string labWithRedIn(const TempDir& dir, const std::string& redNamespace,
                         const std::string& example) {
  const std::string path = dir.file("state.json");
  std::ofstream(path) << labWithRed(redNamespace, example).dump();
  return path;
}

std::vector<std::string> bothFamilies(const std::string& ns) {
  std::vector<std::string> lines = tableLines(iptablesSave(ns, IpFamily::ipv4));
  for (const std::string& line : tableLines(iptablesSave(ns, IpFamily::ipv6))) {
    lines.push_back("ipv6 " + line);
  }
  return lines;
}

std::vector<std::string> shapeOf(const std::string& ns) {
  std::vector<std::string> lines = bothFamilies(ns);
  std::set<std::string> chains;
  for (const std::string& l : lines) {
    const size_t at = l.rfind(":", 0) == 0 ? 0 : l.rfind("ipv6 :", 0) == 0 ? 5 : std::string::npos;
    if (at != std::string::npos) chains.insert(l.substr(at + 1, l.find(' ', at) - at - 1));
  }
  // The first run of digits of a chain name as "#".
  const auto withoutGeneration = [](const std::string& name) {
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
      if (chains.contains(declared ? w.substr(1) : w)) {
        w = withoutGeneration(w);
      }
      out += (out.empty() ? "" : " ") + w;
    }
    l = out;
  }
  return lines;
}

BackgroundHostIn::BackgroundHostIn(const std::string& ns, const std::vector<std::string>& args,
                                   const std::vector<std::string>& env, const TempDir& dir,
                                   const FileBinds& binds)
    : errPath_(dir.file("host-err")) {
  const std::string outPath = dir.file("host-out");
  pid_ = fork();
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
  dup2(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
  dup2(open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
  setenv("TELLMARK_DISABLE", "1", 1);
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
  for (int quiet = 0, i = 0; quiet < 6 && i < 200; ++i) {
    usleep(50 * 1000);
    struct stat st {};
    const off_t now = ::stat(tracePath.c_str(), &st) == 0 ? st.st_size : -1;
    quiet = now >= 0 && now == size ? quiet + 1 : 0;
    size = now;
  }
  ::unlink(statusPath.c_str());
  kill(pid_, SIGUSR1);
  for (int i = 0; i < 200; ++i) {
    usleep(50 * 1000);
    nlohmann::json read = nlohmann::json::parse(slurp(statusPath), nullptr, false);
    if (!read.is_discarded()) return read;
  }
  return nlohmann::json();
}

BackgroundHostIn::~BackgroundHostIn() {
  if (pid_ > 0) stop(SIGKILL);
}

int BackgroundHostIn::stop(int signo) {
  if (pid_ <= 0) return -1;
  kill(pid_, signo);
  int wstatus = 0;
  waitpid(pid_, &wstatus, 0);
  pid_ = -1;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

StateFileHost::StateFileHost(const std::string& ns, nlohmann::json state, const std::string& trace,
                             const std::vector<std::string>& env, const FileBinds& binds)
    : state_(std::move(state)) {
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
  const std::string since = trace.substr(std::min(traceSeen_, trace.size()));
  traceSeen_ = trace.size();
  return since;
}

}  // namespace VantorTest

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

struct HostRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs vantor-host with the arguments (no shell), collecting its output.
HostRun runHost(const std::vector<std::string>& args) {
  char outPath[] = "/tmp/vantor-host-out-XXXXXX";
  char errPath[] = "/tmp/vantor-host-err-XXXXXX";
  const int outFd = mkstemp(outPath);
  const int errFd = mkstemp(errPath);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outFd, 1);
    dup2(errFd, 2);
    std::vector<char*> argv;
    std::string host = VANTOR_HOST_PATH;
    argv.push_back(host.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(host.c_str(), argv.data());
    _exit(127);
  }
  HostRun r;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  auto slurp = [](const char* path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  };
  r.out = slurp(outPath);
  r.err = slurp(errPath);
  close(outFd);
  close(errFd);
  std::remove(outPath);
  std::remove(errPath);
  return r;
}

const std::string kLab = std::string(VANTOR_SOURCE_DIR) + "/examples/lab.json";

TEST(HostDryRun, PrintsTheRuleSetsOfBothFamiliesForTheLabSwitch) {
  char statusPath[] = "/tmp/vantor-host-status-XXXXXX";
  close(mkstemp(statusPath));
  HostRun r = runHost({"--state", kLab, "--dry-run", "--run-for", "0.5", "--status-out", statusPath});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("### ipv4 VRF default\n*raw\n-F\n-X\nCOMMIT\n"), std::string::npos);
  EXPECT_NE(r.out.find("### ipv6 VRF default\n"), std::string::npos);
  EXPECT_NE(r.out.find("### ipv4 VRF red\n"), std::string::npos);
  std::ifstream f(statusPath);
  nlohmann::json status = nlohmann::json::parse(f, nullptr, false);
  std::remove(statusPath);
  ASSERT_FALSE(status.is_discarded());
  EXPECT_TRUE(status.contains("acl/status/all"));
  EXPECT_TRUE(status.contains("statusCp"));
  EXPECT_EQ(status["statusCp"]["_type"], "Acl::Status");
}

TEST(HostDryRun, BadStateFilesAndOptionsExitTwoWithOneMessage) {
  char badPath[] = "/tmp/vantor-host-bad-XXXXXX";
  close(mkstemp(badPath));
  std::ofstream(badPath) << "{\"acl/config\": 5}";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--state", badPath, "--dry-run", "--run-for", "0"}, "acl/config"},
      {{"--state", "/nonexistent/state.json", "--dry-run", "--run-for", "0"}, "cannot read"},
      {{"--run-for", "soon"}, "--run-for takes a number of seconds"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
  };
  for (const Case& c : cases) {
    HostRun r = runHost(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "nothing applied for " << c.message;
  }
  std::remove(badPath);
}

// A host started in the background; its output goes to files.
class BackgroundHost {
 public:
  explicit BackgroundHost(const std::vector<std::string>& args) {
    char outTmpl[] = "/tmp/vantor-bghost-out-XXXXXX";
    const int outFd = mkstemp(outTmpl);
    out_ = outTmpl;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(outFd, 1);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      std::string host = VANTOR_HOST_PATH;
      std::vector<std::string> copy = args;
      std::vector<char*> argv{host.data()};
      for (auto& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(host.c_str(), argv.data());
      _exit(127);
    }
    close(outFd);
  }
  ~BackgroundHost() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::remove(out_.c_str());
  }
  std::string output() const {
    std::ifstream f(out_);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // Waits (bounded) until the output holds the text.
  bool waitFor(const std::string& text) const {
    for (int i = 0; i < 100; ++i) {
      if (output().find(text) != std::string::npos) return true;
      usleep(50 * 1000);
    }
    return false;
  }
  int stop(int signo) {
    kill(pid_, signo);
    int wstatus = 0;
    waitpid(pid_, &wstatus, 0);
    pid_ = -1;
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string out_;
};

TEST(HostSignals, HangUpAppliesTheStateFilesDifferenceAndTermStopsCleanly) {
  std::ifstream lab(kLab);
  std::stringstream ss;
  ss << lab.rdbuf();
  nlohmann::json state = nlohmann::json::parse(ss.str());
  char statePath[] = "/tmp/vantor-host-state-XXXXXX";
  close(mkstemp(statePath));
  std::ofstream(statePath) << state.dump();
  char statusPath[] = "/tmp/vantor-host-status-XXXXXX";
  close(mkstemp(statusPath));

  BackgroundHost host({"--state", statePath, "--dry-run", "--status-out", statusPath});
  ASSERT_TRUE(host.waitFor("### ipv6 VRF red\n")) << host.output();
  EXPECT_EQ(host.output().find("VRF blue"), std::string::npos);

  // Another agent brings up a VRF: the agent builds its rule sets.
  state["cell/1/ip/vrf/status/local"]["blue"] = {{"state", "up"}, {"networkNamespace", "blue"}};
  std::ofstream(statePath, std::ios::trunc) << state.dump();
  kill(host.pid(), SIGHUP);
  EXPECT_TRUE(host.waitFor("### ipv4 VRF blue\n")) << host.output();

  // A broken file changes nothing and the host keeps running.
  std::ofstream(statePath, std::ios::trunc) << "{ not json";
  kill(host.pid(), SIGHUP);
  usleep(200 * 1000);
  EXPECT_EQ(kill(host.pid(), 0), 0);

  EXPECT_EQ(host.stop(SIGTERM), 0);
  std::ifstream status(statusPath);
  EXPECT_FALSE(nlohmann::json::parse(status, nullptr, false).is_discarded());
  std::remove(statePath);
  std::remove(statusPath);
}

}  // namespace

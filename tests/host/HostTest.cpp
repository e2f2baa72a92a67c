// vantor-host as a user runs it: the real binary, its output, its status
// file and its exit status. Everything here is a dry run (nothing is applied
// anywhere); the runs that apply are in tests/host_kernel.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/HostProcess.h"

namespace {

// The loader's limit on a state file's size.
constexpr off_t kMaxStateFileBytes = off_t(64) << 20;

using VantorTest::exitStatusOf;
using VantorTest::slurp;
using VantorTest::TempDir;
using VantorTest::writeFile;

pid_t startHost(const std::vector<std::string>& args, const std::string& outPath,
                const std::string& errPath) {
  return VantorTest::startProgram(VANTOR_HOST_PATH, args, outPath, errPath);
}

struct HostRun {
  int status = -1;
  std::string out;
  std::string err;
};

HostRun runHost(const std::vector<std::string>& args) {
  TempDir dir;
  HostRun r;
  r.status = exitStatusOf(startHost(args, dir.file("out"), dir.file("err")));
  r.out = slurp(dir.file("out"));
  r.err = slurp(dir.file("err"));
  return r;
}

const std::string kLab = std::string(VANTOR_SOURCE_DIR) + "/examples/lab.json";
// What the host prints for the lab switch: every restore text of start-up.
// After a deliberate change of the texts, regenerate it with
//   TELLMARK_DISABLE=1 vantor-host --dry-run --run-for 0 > tests/host/lab-dry-run.txt
// and read the difference through.
const std::string kLabDryRun = std::string(VANTOR_SOURCE_DIR) + "/tests/host/lab-dry-run.txt";

nlohmann::json labState() { return nlohmann::json::parse(slurp(kLab)); }

// "--run-for 0": start-up completes, then the host stops at once.
TEST(HostDryRun, PrintsEveryRestoreTextOfTheLabSwitchsStartUp) {
  TempDir dir;
  const std::string statusPath = dir.file("status.json");
  HostRun r = runHost({"--state", kLab, "--dry-run", "--run-for", "0", "--status-out", statusPath});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, slurp(kLabDryRun));
  // The lab configures only what the system reads.
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;

  nlohmann::json status = nlohmann::json::parse(slurp(statusPath), nullptr, false);
  ASSERT_FALSE(status.is_discarded());
  ASSERT_TRUE(status.contains("acl/status/all"));
  ASSERT_TRUE(status.contains("statusCp"));
  EXPECT_EQ(status["statusCp"]["_type"], "Acl::Status");
  // Values with a JSON type have it; the others keep the model's text form.
  const nlohmann::json& all = status["acl/status/all"];
  EXPECT_EQ(all["dpAclSupported"], true);
  EXPECT_EQ(all["dpAclPayloadMaxL2Index"], 32);
  EXPECT_EQ(status["statusCp"]["status"]["ipv6"]["type"], "ipv6");
}

TEST(HostDryRun, BadStateFilesAndOptionsExitTwoWithOneMessage) {
  TempDir dir;
  const std::string notAnObject = dir.file("acl-config-5.json");
  writeFile(notAnObject, R"({"acl/config": 5})");
  const std::string hugeFraction = dir.file("huge-fraction.json");
  writeFile(hugeFraction, R"({"acl/config": {"service": [1e400]}})");
  const std::string hugeInteger = dir.file("huge-integer.json");
  writeFile(hugeInteger, R"({"redundancy/status": {"mode": )" + std::string(400, '9') + "}}");
  const std::string tooLarge = dir.file("too-large.json");
  writeFile(tooLarge, "");
  // Sparse: the host must refuse it by its size, without reading it.
  ASSERT_EQ(truncate(tooLarge.c_str(), kMaxStateFileBytes + 1), 0);
  const std::string aDirectory = dir.file("a-directory");
  ASSERT_EQ(mkdir(aDirectory.c_str(), 0700), 0);
  nlohmann::json ownNamespace = labState();
  ownNamespace["cell/1/ip/vrf/status/local"]["blue"] = {{"state", "up"}};
  const std::string blueInOwnNamespace = dir.file("blue.json");
  writeFile(blueInOwnNamespace, ownNamespace.dump());

  const std::vector<std::string> once = {"--dry-run", "--run-for", "0"};
  auto withState = [&](const std::string& path) {
    std::vector<std::string> args = {"--state", path};
    args.insert(args.end(), once.begin(), once.end());
    return args;
  };
  // The same run on a good file prints the texts: the runs below would too.
  HostRun good = runHost(withState(kLab));
  ASSERT_EQ(good.status, 0) << good.err;
  ASSERT_NE(good.out.find("### ipv4 VRF default\n"), std::string::npos);

  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> message;  // parts of the one message
  };
  std::vector<std::string> unwritableStatus = withState(kLab);
  unwritableStatus.insert(unwritableStatus.end(), {"--status-out", dir.file("no/status.json")});
  const Case cases[] = {
      {withState(notAnObject), {notAnObject + ": acl/config: "}},
      {withState("/nonexistent/state.json"), {"/nonexistent/state.json: cannot read"}},
      {withState(hugeFraction), {hugeFraction + ": acl/config.service.0: ", "number overflow"}},
      {withState(hugeInteger), {hugeInteger + ": redundancy/status.mode: ", "number overflow"}},
      {withState(tooLarge), {tooLarge + ": larger than the 64 MiB a state file may have"}},
      {withState(aDirectory), {aDirectory + ": is a directory"}},
      {withState(blueInOwnNamespace),
       {"cell/1/ip/vrf/status/local.blue: ", "needs a networkNamespace of its own"}},
      {unwritableStatus, {"--status-out " + dir.file("no/status.json") + ": cannot write"}},
  };
  for (const Case& c : cases) {
    HostRun r = runHost(c.args);
    EXPECT_EQ(r.status, 2) << c.message[0];
    for (const std::string& part : c.message) {
      EXPECT_NE(r.err.find(part), std::string::npos) << part << "\nin: " << r.err;
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "") << "nothing applied for " << c.message[0];
  }
  const Case optionCases[] = {
      {{"--run-for", "soon"}, {"--run-for takes a number of seconds"}},
      {{"--frobnicate"}, {"unknown option '--frobnicate'"}},
  };
  for (const Case& c : optionCases) {
    HostRun r = runHost(c.args);
    EXPECT_EQ(r.status, 2) << c.message[0];
    EXPECT_EQ(r.err.rfind("vantor-host: " + c.message[0], 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(HostDryRun, AStatusFileThatCannotBeWrittenAtStopFailsTheRun) {
  HostRun r =
      runHost({"--state", kLab, "--dry-run", "--run-for", "0", "--status-out", "/dev/full"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("cannot write the status file /dev/full"), std::string::npos) << r.err;
}

TEST(HostDryRun, ALogFacilityNoMessageHasIsWarnedAboutWithItsPath) {
  TempDir dir;
  nlohmann::json state = labState();
  state["logging/config"]["facilityConfig"] = {{"ACL", {{"logLevel", 6}}},
                                               {"ACL_IPACCESS", {{"logLevel", 6}}}};
  const std::string statePath = dir.file("state.json");
  writeFile(statePath, state.dump());
  HostRun r = runHost({"--state", statePath, "--dry-run", "--run-for", "0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, slurp(kLabDryRun));
  EXPECT_NE(r.err.find("warning: " + statePath + ": logging/config.facilityConfig.ACL_IPACCESS: "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("facilityConfig.ACL:"), std::string::npos) << r.err;
}

// A host started in the background; its output goes to files.
class BackgroundHost {
 public:
  explicit BackgroundHost(const std::vector<std::string>& args)
      : pid_(startHost(args, dir_.file("out"), dir_.file("err"))) {}
  ~BackgroundHost() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string output() const { return slurp(dir_.file("out")); }
  std::string errors() const { return slurp(dir_.file("err")); }
  // Wait (bounded) until standard output or error holds the text.
  bool waitFor(const std::string& text) const {
    return waitUntil(text, [this] { return output(); });
  }
  bool waitForError(const std::string& text) const {
    return waitUntil(text, [this] { return errors(); });
  }
  // Wait (bounded) until standard output holds the text past `offset`, and
  // then until it has stopped growing.
  bool waitUntilGrown(size_t offset, const std::string& text) const {
    if (!waitUntil(text, [&] {
          const std::string out = output();
          return out.size() > offset ? out.substr(offset) : std::string();
        })) {
      return false;
    }
    for (size_t size = 0, quiet = 0, i = 0; quiet < 4 && i < 200; ++i, usleep(50 * 1000)) {
      const size_t now = output().size();
      quiet = now == size ? quiet + 1 : 0;
      size = now;
    }
    return true;
  }
  int stop(int signo) {
    kill(pid_, signo);
    const int status = exitStatusOf(pid_);
    pid_ = -1;
    return status;
  }
  pid_t pid() const { return pid_; }

 private:
  template <class F>
  static bool waitUntil(const std::string& text, F read) {
    for (int i = 0; i < 100; ++i) {
      if (read().find(text) != std::string::npos) return true;
      usleep(50 * 1000);
    }
    return false;
  }
  TempDir dir_;
  pid_t pid_;
};

TEST(HostSignals, HangUpAppliesTheStateFilesDifferenceAndTermStopsCleanly) {
  TempDir dir;
  nlohmann::json state = labState();
  const std::string statePath = dir.file("state.json");
  writeFile(statePath, state.dump());
  const std::string statusPath = dir.file("status.json");

  BackgroundHost host({"--state", statePath, "--dry-run", "--status-out", statusPath});
  ASSERT_TRUE(host.waitFor("### ipv6 VRF red\n")) << host.output();
  EXPECT_EQ(host.output().find("VRF blue"), std::string::npos);

  // Another agent brings up a VRF: the agent builds its rule sets.
  state["cell/1/ip/vrf/status/local"]["blue"] = {{"state", "up"}, {"networkNamespace", "blue"}};
  writeFile(statePath, state.dump());
  kill(host.pid(), SIGHUP);
  EXPECT_TRUE(host.waitFor("### ipv4 VRF blue\n")) << host.output();

  // Files that cannot be applied change nothing: each is reported and the
  // host keeps running.
  struct BadReload {
    std::string text;  // empty: a sparse file past the size limit
    std::string message;
  };
  const BadReload reloads[] = {
      {"{ not json", statePath + ": not valid JSON"},
      {R"({"acl/config": {"service": [1e400]}})", statePath + ": acl/config.service.0: "},
      {"", statePath + ": larger than the 64 MiB"},
  };
  for (const BadReload& bad : reloads) {
    writeFile(statePath, bad.text);
    if (bad.text.empty()) {
      ASSERT_EQ(truncate(statePath.c_str(), kMaxStateFileBytes + 1), 0);
    }
    kill(host.pid(), SIGHUP);
    EXPECT_TRUE(host.waitForError(bad.message)) << host.errors();
    ASSERT_EQ(kill(host.pid(), 0), 0) << bad.message;
  }

  // The host still follows the file: a good one is applied again.
  state["cell/1/ip/vrf/status/local"]["green"] = {{"state", "up"}, {"networkNamespace", "green"}};
  writeFile(statePath, state.dump());
  kill(host.pid(), SIGHUP);
  EXPECT_TRUE(host.waitFor("### ipv4 VRF green\n")) << host.output() << host.errors();

  EXPECT_EQ(host.stop(SIGTERM), 0);
  EXPECT_FALSE(nlohmann::json::parse(slurp(statusPath), nullptr, false).is_discarded());
}

// The changes of one reload that removes the VRF red, in the lab switch: the
// VRF dropped, its interface (with red's egress ACL) moved to default, a rule
// of the control-plane ACL cp-web edited.
struct VrfRemoval {
  const char* what;
  // The changes of each reload, in order: 'd' drop, 'm' move, 'e' edit.
  std::vector<std::string> reloads;
};

void applyRemovalStep(nlohmann::json& state, char step) {
  if (step == 'd') state["cell/1/ip/vrf/status/local"].erase("red");
  if (step == 'm') state["ip/status"]["Ethernet1/3"] = "default";
  if (step == 'e') state["acl/config"]["ip"]["acls"]["cp-web"]["rules"]["10"]["dport"] = "eq 443";
}

// Whatever the order of the changes, from the reload that removes red on no
// text of red is written: its programmers go with it.
TEST(HostSignals, ARemovedVrfWritesNothingWhateverChangesWithIt) {
  const VrfRemoval cases[] = {
      {"all at once", {"dme"}},
      {"dropped, then moved, then edited", {"d", "m", "e"}},
      {"moved, then dropped, then edited", {"m", "d", "e"}},
      {"edited, then dropped and moved", {"e", "dm"}},
      {"dropped and edited, then moved", {"de", "m"}},
  };
  for (const VrfRemoval& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    nlohmann::json state = labState();
    const std::string statePath = dir.file("state.json");
    writeFile(statePath, state.dump());
    BackgroundHost host({"--state", statePath, "--dry-run"});
    ASSERT_TRUE(host.waitFor("### ipv6 VRF red\n")) << host.output();
    size_t removedAt = std::string::npos;
    for (const std::string& reload : c.reloads) {
      const size_t before = host.output().size();
      if (reload.find('d') != std::string::npos) removedAt = before;
      for (char step : reload) applyRemovalStep(state, step);
      writeFile(statePath, state.dump());
      kill(host.pid(), SIGHUP);
      // A reload of only the removal writes nothing at all.
      if (reload != "d") {
        ASSERT_TRUE(host.waitUntilGrown(before, "### ipv4 VRF default\n")) << host.output();
      }
    }
    const std::string since = host.output().substr(removedAt);
    EXPECT_EQ(since.find("VRF red"), std::string::npos) << since;
    EXPECT_EQ(host.stop(SIGTERM), 0) << host.errors();
  }
}

}  // namespace

// The combined ACL status as a user meets it: vantor-host on the lab file,
// whose two data-plane status sources and control plane are merged into
// "acl/status/all" in the status file; sources added, changed and removed in
// the file and reloaded with SIGHUP change it. Dry runs only.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "support/HostProcess.h"

namespace {

using nlohmann::json;
using VantorTest::slurp;
using VantorTest::TempDir;
using VantorTest::writeFile;

const std::string kLab = std::string(VANTOR_SOURCE_DIR) + "/examples/lab.json";

// The lab host running in the background on a copy of the lab file.
class LabHost {
 public:
  LabHost() : state_(json::parse(slurp(kLab))) {
    writeFile(dir_.file("state.json"), state_.dump());
    pid_ = VantorTest::startProgram(
        VANTOR_HOST_PATH,
        {"--state", dir_.file("state.json"), "--dry-run", "--status-out", dir_.file("status.json")},
        dir_.file("out"), dir_.file("err"));
  }
  ~LabHost() {
    kill(pid_, SIGTERM);
    EXPECT_EQ(VantorTest::exitStatusOf(pid_), 0) << slurp(dir_.file("err"));
  }

  json& dp() { return state_["cell/1/acl/status/dp"]; }
  // Writes the changed state file and has the host read it again.
  void reload() {
    writeFile(dir_.file("state.json"), state_.dump());
    kill(pid_, SIGHUP);
  }
  // The combined status once it satisfies `ready` (bounded wait), asking the
  // host for its status file until then.
  json combinedWhen(const std::function<bool(const json&)>& ready) {
    // The host takes signals once start-up has printed its last rule set.
    for (int i = 0;
         i < 100 && slurp(dir_.file("out")).find("### ipv6 VRF red\n") == std::string::npos; ++i) {
      usleep(50 * 1000);
    }
    json all;
    for (int i = 0; i < 100; ++i) {
      kill(pid_, SIGUSR1);
      usleep(50 * 1000);
      json status = json::parse(slurp(dir_.file("status.json")), nullptr, false);
      if (status.is_discarded() || !status.contains("acl/status/all")) continue;
      all = status["acl/status/all"];
      if (ready(all)) return all;
    }
    ADD_FAILURE() << "combined status never got there: " << all.dump(1) << slurp(dir_.file("err"));
    return all;
  }

 private:
  TempDir dir_;
  json state_;
  pid_t pid_ = -1;
};

const json& ipAcls(const json& all) { return all["status"]["ip"]["acl"]; }
std::string binding(const json& all, const char* direction, const char* intf) {
  const json& t = all["status"]["ip"]["intf"];
  if (!t.contains(direction) || !t[direction]["intf"].contains(intf)) return "-";
  return t[direction]["intf"][intf];
}
// A rule's status, {"packetCount": N, "lastChangeTime": T}; null without one.
json rule(const json& all, const char* acl, const char* id) {
  const json& acls = ipAcls(all);
  if (!acls.contains(acl) || !acls[acl]["ruleStatus"].contains(id)) return nullptr;
  return acls[acl]["ruleStatus"][id];
}
json counts(uint64_t packetCount, double lastChangeTime) {
  return {{"packetCount", packetCount}, {"lastChangeTime", lastChangeTime}};
}

TEST(HostCombinedStatus, MergesTheLabsSourcesAndFollowsReloadedChanges) {
  LabHost host;
  json all = host.combinedWhen([](const json& a) { return a["dpAclSupported"] == true; });
  // Capabilities over the two sources: AND, MIN, MASK, OR.
  EXPECT_EQ(all["dpAclLoggingSupported"], false);
  EXPECT_EQ(all["dpIp6AclSupported"], true);
  EXPECT_EQ(all["dpAclPayloadMaxL2Index"], 32);
  EXPECT_EQ(all["dpAclPayloadMaxL4Index"], 48);
  EXPECT_EQ(all["dpAclTcpFlagSupported"], 15);
  EXPECT_EQ(all["veskSupported"], true);
  // Presence: the sources' ACLs, the control plane's, the configured ones.
  EXPECT_TRUE(ipAcls(all).contains("slot4-only"));
  EXPECT_EQ(ipAcls(all)["slot4-only"]["countersIncomplete"], true);
  EXPECT_TRUE(ipAcls(all).contains("cp-web"));
  // Counts held at start-up are the baseline; the update time is the earliest.
  EXPECT_EQ(rule(all, "egress-web", "10"), counts(0, 3.5));
  EXPECT_EQ(ipAcls(all)["egress-web"]["counterUpdateTime"], 10.0);
  EXPECT_EQ(binding(all, "out", "Ethernet1/2"), "egress-web");
  EXPECT_EQ(binding(all, "in", "Ethernet1/4"), "slot4-only");

  // A source's counter moves: the increase is added.
  host.dp()["slot3"]["status"]["ip"]["acl"]["egress-web"]["ruleStatus"]["10"] = {
      {"packetCount", 150}, {"lastChangeTime", 6.0}};
  host.reload();
  all = host.combinedWhen(
      [](const json& a) { return rule(a, "egress-web", "10") != counts(0, 3.5); });
  EXPECT_EQ(rule(all, "egress-web", "10"), counts(50, 6.0));

  // A source added: its payload limits count at once.
  host.dp()["slot5"] = {
      {"initialized", true}, {"dpAclPayloadMaxL2Index", 8}, {"dpAclPayloadMaxL4Index", 8}};
  host.reload();
  all = host.combinedWhen([](const json& a) { return a["dpAclPayloadMaxL2Index"] == 8; });
  EXPECT_EQ(all["veskSupported"], true);

  // A source removed: its own ACL leaves, its binding stays, veskSupported is
  // recomputed without it.
  host.dp().erase("slot4");
  host.reload();
  all = host.combinedWhen([](const json& a) { return !ipAcls(a).contains("slot4-only"); });
  EXPECT_EQ(all["veskSupported"], false);
  EXPECT_EQ(binding(all, "in", "Ethernet1/4"), "slot4-only");
  EXPECT_TRUE(ipAcls(all).contains("egress-web"));
}

}  // namespace

// The lab switch switched between per-VRF and global mode through its state
// file: each reload rebuilds every VRF in the other mode, exactly as a host
// started in that mode writes it; and plug-in rules from a plug-in the host
// loads reach the kernel in both modes, with the counters of the control-
// plane ACL rules read at the right positions around them.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HostKernelFiles.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace VantorTest {
namespace {

using nlohmann::json;

// The lab switch with both modes' control-plane configuration (the per-VRF
// bindings and the global-mode ACLs in force), so that only the mode word
// differs between the two.
json labInMode(const std::string& redNamespace, const char* mode) {
  json state = labWithRed(redNamespace, "lab-global.json");
  const json perVrf = labWithRed(redNamespace);
  for (const char* family : {"ip", "ipv6"}) {
    state["acl/config"][family]["cpAcl"] = perVrf["acl/config"][family]["cpAcl"];
  }
  // A default ACL bound too: its chains are made only by a start-up.
  state["acl/config"]["ip"]["cpAcl"]["Management1/1"] = "default-mgmt-port-cp-acl";
  state["acl/config"]["cpAclMode"] = mode;
  return state;
}

// A rule set by chain: its declaration, then its rules in order, with the
// generation number of every chain name replaced, so that rule sets of
// different histories compare. A counter with more digits leaves fewer bytes
// of a name after the 28-byte cut: names that carry a number compare by
// their first 24 bytes. Two generations of one chain would merge under one
// key and differ from a fresh rule set.
using RuleSet = std::map<std::string, std::vector<std::string>>;

std::string normalizedWord(const std::string& word) {
  static const std::regex generation("(^|_)[0-9]+(?!x)(?=[A-Za-z_-])");
  const size_t start = word.rfind(':', 0) == 0 ? 1 : 0;
  const std::string body = word.substr(start);
  std::string out =
      std::regex_replace(body, generation, "$1#", std::regex_constants::format_first_only);
  if (out != body && out.size() > 24) out.resize(24);
  return word.substr(0, start) + out;
}

RuleSet normalized(const std::string& save) {
  RuleSet set;
  for (const std::string& raw : tableLines(save)) {
    std::istringstream words(raw);
    std::string line;
    for (std::string word; words >> word;) line += (line.empty() ? "" : " ") + normalizedWord(word);
    const size_t start = line[0] == ':' ? 1 : 3;
    set[line.substr(start, line.find(' ', start) - start)].push_back(line);
  }
  return set;
}

struct Namespaces {
  TestNetns agent;
  TestNetns red;
};

std::map<std::string, RuleSet> ruleSets(const Namespaces& ns) {
  return {{"ipv4 default", normalized(iptablesSave(ns.agent.name(), IpFamily::ipv4))},
          {"ipv6 default", normalized(iptablesSave(ns.agent.name(), IpFamily::ipv6))},
          {"ipv4 red", normalized(iptablesSave(ns.red.name(), IpFamily::ipv4))},
          {"ipv6 red", normalized(iptablesSave(ns.red.name(), IpFamily::ipv6))}};
}

// What a host started in that mode writes.
std::map<std::string, RuleSet> freshRuleSets(const char* mode) {
  Namespaces ns;
  TempDir dir;
  const std::string path = dir.file("state.json");
  std::ofstream(path) << labInMode(ns.red.name(), mode).dump();
  const RunResult r =
      runIn(ns.agent.name(), {VANTOR_HOST_PATH, "--state", path, "--run-for", "0.5"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  return ruleSets(ns);
}

// A host running in the namespaces, reloaded with SIGHUP and asked for its
// status with SIGUSR1.
class RunningHost : public StateFileHost {
 public:
  RunningHost(const Namespaces& ns, json state, const std::vector<std::string>& env = {})
      : StateFileHost(ns.agent.name(), std::move(state), "Acl/0,8", env) {}

  // Waits until the trace has been quiet for a while; returns the status.
  json settle() { return settledStatus(); }

  json reload() {
    signalReload();
    return settle();
  }
};

void expectSameRuleSets(const std::map<std::string, RuleSet>& actual,
                        const std::map<std::string, RuleSet>& expected) {
  for (const auto& [name, set] : expected) {
    SCOPED_TRACE(name);
    const RuleSet& got = actual.at(name);
    std::set<std::string> chains;
    for (const auto& [chain, lines] : set) chains.insert(chain);
    for (const auto& [chain, lines] : got) chains.insert(chain);
    for (const std::string& chain : chains) {
      const auto want = set.find(chain);
      const auto have = got.find(chain);
      EXPECT_EQ(have == got.end() ? std::vector<std::string>() : have->second,
                want == set.end() ? std::vector<std::string>() : want->second)
          << "chain " << chain;
    }
  }
}

TEST(HostKernelMode, SwitchingTheModeRebuildsEveryVrfInTheOtherMode) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  const auto ownBefore = bothFamilies("");
  const auto perVrf = freshRuleSets("perVrf");
  const auto global = freshRuleSets("global");
  ASSERT_NE(perVrf, global);
  Namespaces ns;
  RunningHost host(ns, labInMode(ns.red.name(), "global"));
  ASSERT_FALSE(host.settle().is_null()) << host.errors();
  expectSameRuleSets(ruleSets(ns), global);
  for (const char* mode : {"perVrf", "global", "perVrf"}) {
    SCOPED_TRACE(mode);
    host.state()["acl/config"]["cpAclMode"] = mode;
    const json status = host.reload();
    ASSERT_FALSE(status.is_null()) << host.errors();
    expectSameRuleSets(ruleSets(ns), std::string(mode) == "global" ? global : perVrf);
    // The status names what each mode installs, and nothing of the other.
    const json& cp = status.at("cell/1/acl/status/cp").at("status").at("ip");
    if (std::string(mode) == "global") {
      EXPECT_EQ(cp.at("globalCpAcl").at("red"), "cp-web") << cp.dump(1);
      EXPECT_FALSE(cp.at("cpAclStatus").at("cp-web").contains("vrf") &&
                   !cp.at("cpAclStatus").at("cp-web").at("vrf").empty())
          << cp.dump(1);
    } else {
      EXPECT_TRUE(!cp.contains("globalCpAcl") || cp.at("globalCpAcl").empty()) << cp.dump(1);
      EXPECT_TRUE(cp.at("cpAclStatus").at("cp-web").at("vrf").contains("red")) << cp.dump(1);
    }
  }
  EXPECT_EQ(host.stop(), 0) << host.errors();
  EXPECT_EQ(bothFamilies(""), ownBefore);
}

// ---- plug-in rules from a loaded plug-in --------------------------------

// Sends `count` UDP datagrams from the namespace to the address and port.
void sendUdp(const TestNetns& from, const char* address, int port, int count) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int nsFd = open(("/var/run/netns/" + from.name()).c_str(), O_RDONLY | O_CLOEXEC);
    if (nsFd < 0 || setns(nsFd, CLONE_NEWNET) != 0) _exit(1);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &to.sin_addr);
    for (int i = 0; i < count; ++i) {
      if (sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 1) _exit(2);
    }
    _exit(0);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
}

// Packet counts of the IPv4 control-plane ACL rules in the status, by
// "<ACL> <rule>".
std::map<std::string, uint64_t> ruleCounts(const json& status) {
  std::map<std::string, uint64_t> counts;
  for (const auto& [acl, aclStatus] :
       status.at("statusCp").at("status").at("ip").at("acl").items()) {
    if (!aclStatus.contains("ruleStatus")) continue;
    for (const auto& [rule, ruleStatus] : aclStatus.at("ruleStatus").items()) {
      counts[acl + " " + rule] = ruleStatus.at("packetCount").get<uint64_t>();
    }
  }
  return counts;
}

// The rules that counted packets between two statuses, with their increase.
std::map<std::string, uint64_t> increases(const std::map<std::string, uint64_t>& before,
                                          const std::map<std::string, uint64_t>& after) {
  std::map<std::string, uint64_t> grown;
  for (const auto& [rule, count] : after) {
    const auto old = before.find(rule);
    const uint64_t base = old == before.end() ? 0 : old->second;
    if (count > base) grown[rule] = count - base;
  }
  return grown;
}

// How many rule lines of the save text hold the part.
size_t linesHolding(const std::string& save, const std::string& part) {
  size_t n = 0;
  for (const std::string& line : tableLines(save)) {
    if (line.rfind("-A ", 0) == 0 && line.find(part) != std::string::npos) ++n;
  }
  return n;
}

TEST(HostKernelMode, PluginRulesReachTheKernelInBothModesWithCountersInPlace) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  const auto ownBefore = bothFamilies("");
  Namespaces ns;
  TestNetns peer;
  VethPair link(ns.agent, "192.0.2.1/24", peer, "192.0.2.2/24");
  TempDir plugins;
  std::filesystem::create_directory(plugins.file("AclPlugin"));
  std::filesystem::create_symlink(VANTOR_TEST_PLUGIN_PATH, plugins.file("AclPlugin/test.so"));
  const std::string rulesPath = plugins.file("rules");
  std::ofstream(rulesPath) << "";
  RunningHost host(
      ns, labInMode(ns.red.name(), "perVrf"),
      {"VANTOR_PLUGIN_DIR=" + plugins.path(), "VANTOR_TEST_PLUGIN_RULES=" + rulesPath});
  json status = host.settle();
  ASSERT_FALSE(status.is_null()) << host.errors();

  // The ACL rules a UDP datagram to port 161 from the peer can meet first:
  // in per-VRF mode in whichever control-plane ACL chain INPUT enters first.
  const std::map<std::string, std::set<std::string>> counted = {
      {"perVrf", {"default-eth-port-cp-acl 20", "default-mgmt-port-cp-acl 10", "cp-web 30"}},
      {"global", {"default-control-plane-acl 30"}}};
  struct Step {
    const char* rules;                  // the plug-in's rules file
    std::vector<const char*> expected;  // the plug-in rules in the kernel
  };
  const Step steps[] = {
      {"ip default plug 1 -p tcp --dport 7001 -j ACCEPT\n", {"--dport 7001 "}},
      {"ip default plug 1 -p tcp --dport 7001 -j ACCEPT\n"
       "ip default a-plug-in-name-of-27-bytes- 5 -p tcp --dport 7002 -j ACCEPT\n",
       {"--dport 7001 ", "--dport 7002 "}},
      {"ip default plug 1 -p tcp --dport 7003 -j ACCEPT\n"
       "ip default a-plug-in-name-of-27-bytes- 5 -p tcp --dport 7002 -j ACCEPT\n",
       {"--dport 7003 ", "--dport 7002 "}},
      {"ip default a-plug-in-name-of-27-bytes- 5 -p tcp --dport 7002 -j ACCEPT\n",
       {"--dport 7002 "}},
      {"", {}},
  };
  for (const char* mode : {"perVrf", "global", "perVrf"}) {
    SCOPED_TRACE(mode);
    if (host.state()["acl/config"]["cpAclMode"] != mode) {
      host.state()["acl/config"]["cpAclMode"] = mode;
      status = host.reload();
      ASSERT_FALSE(status.is_null()) << host.errors();
    }
    for (const Step& step : steps) {
      SCOPED_TRACE(step.rules);
      std::ofstream(rulesPath, std::ios::trunc) << step.rules;
      status = host.settle();
      ASSERT_FALSE(status.is_null()) << host.errors();
      const std::string save = iptablesSave(ns.agent.name(), IpFamily::ipv4);
      // One rule per plug-in rule in INPUT (global mode), or in each plug-in
      // chain of every control-plane ACL chain (per-VRF mode): never piled up.
      const size_t copies = std::string(mode) == "global" ? 1 : linesHolding(save, "-A INPUT -j ");
      EXPECT_EQ(linesHolding(save, "--dport 700"), step.expected.size() * copies) << save;
      for (const char* rule : step.expected) EXPECT_EQ(linesHolding(save, rule), copies) << save;

      // Datagrams counted by the ACL rule that met them, read at its position.
      const std::map<std::string, uint64_t> before = ruleCounts(status);
      sendUdp(peer, "192.0.2.1", 161, 3);
      for (auto& [name, acl] : host.state()["acl/config"]["ip"]["acls"].items()) {
        acl["counterUpdateRequestTime"] = acl.value("counterUpdateRequestTime", 0) + 1;
      }
      status = host.reload();
      ASSERT_FALSE(status.is_null()) << host.errors();
      const std::map<std::string, uint64_t> grown = increases(before, ruleCounts(status));
      ASSERT_EQ(grown.size(), 1u) << testing::PrintToString(grown);
      EXPECT_EQ(grown.begin()->second, 3u);
      EXPECT_TRUE(counted.at(mode).contains(grown.begin()->first)) << grown.begin()->first;
    }
  }
  EXPECT_EQ(host.stop(), 0) << host.errors();
  EXPECT_EQ(bothFamilies(""), ownBefore);
}

}  // namespace
}  // namespace VantorTest

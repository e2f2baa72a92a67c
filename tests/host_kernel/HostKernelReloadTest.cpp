// The lab switch running for real, changed through its state file: each
// change, reloaded with SIGHUP, reaches the kernel's rule sets, and only the
// rule sets of the VRFs that the change concerns are written. One host runs
// through the whole table of changes, each on top of the ones before.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "HostKernelFiles.h"
#include "support/KernelTest.h"
#include "support/LabChanges.h"
#include "support/NetnsHarness.h"

namespace VantorTest {
namespace {

using nlohmann::json;

// The rule sets of the lab switch, by "<family> <VRF>", each as its chain
// declarations and rules.
using RuleSets = std::map<std::string, std::vector<std::string>>;

// A line of one rule set that starts with `start` and holds `part`.
struct Line {
  std::string ruleSet;
  std::string start;
  std::string part;
};

bool holds(const RuleSets& sets, const Line& line) {
  for (const std::string& l : sets.at(line.ruleSet)) {
    if (l.rfind(line.start, 0) == 0 && l.find(line.part) != std::string::npos) return true;
  }
  return false;
}

// The chain names that appear in two generations: a chain's name with its
// generation number (the first run of digits) taken out is that of no
// other chain.
std::vector<std::string> chainsOfTwoGenerations(const std::vector<std::string>& lines) {
  static const std::regex generation("[0-9]+");
  std::map<std::string, std::string> seen;
  std::vector<std::string> twice;
  for (const std::string& line : lines) {
    if (line.rfind(":", 0) != 0) continue;
    const std::string chain = line.substr(1, line.find(' ') - 1);
    const std::string stem =
        std::regex_replace(chain, generation, "#", std::regex_constants::format_first_only);
    auto [it, fresh] = seen.emplace(stem, chain);
    if (!fresh) twice.push_back(it->second + " and " + chain);
  }
  return twice;
}

// The rule sets written in a stretch of trace: "<family> <VRF>" of every
// write of restore texts.
std::set<std::string> writtenRuleSets(const std::string& trace) {
  static const std::regex write("writeIptablesRules: VRF (\\S+) namespace \\S* aclType ([01]) ");
  std::set<std::string> sets;
  for (std::sregex_iterator it(trace.begin(), trace.end(), write), end; it != end; ++it) {
    sets.insert(std::string((*it)[2] == "1" ? "ipv6 " : "ipv4 ") + (*it)[1].str());
  }
  return sets;
}

// Whether a stretch of trace rebuilt a VRF's whole rule set (rather than
// only its services).
bool rebuiltWholeRuleSet(const std::string& trace) {
  return trace.find(": doApplyAcl, initialized = 1") != std::string::npos;
}

// The control-plane status of one family as the status file shows it.
const json& cpStatus(const json& status, const char* family) {
  return status.at("cell/1/acl/status/cp").at("status").at(family);
}

// The ACL statuses of one family in "statusCp".
const json& aclStatuses(const json& status, const char* family) {
  return status.at("statusCp").at("status").at(family).at("acl");
}

// The mark a management port's rule in INPUT sets, as the save tool prints it.
std::string markRule(const std::string& device, uint32_t mark) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", mark << 16);
  return "-i " + device + " -j MARK --set-xmark " + hex + "/0xffffffff";
}

struct Reload {
  const char* what;
  std::function<void(json&)> change;
  // The rule sets written; every other one stays as it was.
  std::set<std::string> written;
  // Whether the whole rule set is rebuilt, or only services.
  bool wholeRuleSet;
  std::vector<Line> present;
  std::vector<Line> absent;
  // What the status file and the kernel then show of the change's marks
  // and statuses.
  std::function<void(const json& status, const RuleSets& kernel)> statusCheck;
};

// The namespaces of LabHost, made before its host starts and removed after
// it stops.
struct LabNamespaces {
  TestNetns agentNs_;
  TestNetns redNs_;
};

class LabHost : private LabNamespaces, public StateFileHost {
 public:
  LabHost() : StateFileHost(agentNs_.name(), labWithRed(redNs_.name()), "Acl/0,8") {}

  // Waits until the host has written nothing to its trace for a while, then
  // has it write its status file; returns the trace written since the last
  // call, and the status.
  std::string settle(json* status) {
    *status = settledStatus();
    return traceSinceLast();
  }

  std::string reload(json* status) {
    signalReload();
    return settle(status);
  }

  std::vector<std::string> defaultShape() const { return shapeOf(agentNs_.name()); }

  RuleSets ruleSets() const {
    return {{"ipv4 default", tableLines(iptablesSave(agentNs_.name(), IpFamily::ipv4))},
            {"ipv6 default", tableLines(iptablesSave(agentNs_.name(), IpFamily::ipv6))},
            {"ipv4 red", tableLines(iptablesSave(redNs_.name(), IpFamily::ipv4))},
            {"ipv6 red", tableLines(iptablesSave(redNs_.name(), IpFamily::ipv6))}};
  }
};

json& ipAcls(json& state, const char* family) { return state["acl/config"][family]["acls"]; }

const std::vector<Reload>& reloads() {
  static const std::vector<Reload> all = {
      {"a rule of the control-plane ACL cp-web edited and one added",
       [](json& s) {
         json& rules = ipAcls(s, "ip")["cp-web"]["rules"];
         rules["10"]["dport"] = "eq 443";
         rules["15"] = {{"action", "permit"}, {"protocol", "udp"}, {"dport", "eq 8472"}};
       },
       {"ipv4 default", "ipv4 red"},
       true,
       {{"ipv4 default", "-A ", "cp-web -p udp -m udp --dport 8472 -j SERVICE_"},
        {"ipv4 red", "-A ", "cp-web -p udp -m udp --dport 8472 -j SERVICE_"},
        {"ipv4 default", "-A ", "cp-web -p tcp -m tcp --dport 443 -j SERVICE_"}},
       {{"ipv4 default", "-A ", "--dports 80,443"}, {"ipv4 red", "-A ", "--dports 80,443"}},
       [](const json& status, const RuleSets&) {
         EXPECT_TRUE(aclStatuses(status, "ip").at("cp-web").at("ruleStatus").contains("15"))
             << status.dump(1);
       }},
      {"a rule of the service ACL ssh-acl edited",
       [](json& s) { ipAcls(s, "ip")["ssh-acl"]["rules"]["10"]["source"] = "172.16.0.0/12"; },
       {"ipv4 default"},
       false,
       {{"ipv4 default", "-A SSH_", "-s 172.16.0.0/12 -j ACCEPT"}},
       {{"ipv4 default", "-A SSH_", "-s 10.0.0.0/8"}},
       nullptr},
      {"a rule of the egress ACL egress-red edited",
       [](json& s) { ipAcls(s, "ip")["egress-red"]["rules"]["10"]["dport"] = "eq 5353"; },
       {"ipv4 default", "ipv4 red"},
       true,
       {{"ipv4 red", "-A ", "ipoutred_egress-red -p udp -m udp --dport 5353 -j DROP"}},
       {{"ipv4 red", "-A ", "--dport 53 -j DROP"}},
       nullptr},
      {"the control-plane binding of cp-web moved from Ethernet1/1 to Management1/1",
       [](json& s) {
         s["acl/config"]["ip"]["cpAcl"] = {{"Management1/1", "cp-web"}};
       },
       {"ipv4 default", "ipv4 red"},
       true,
       {},
       {{"ipv4 default", "-A INPUT ", markRule("ma1_1", 258)},
        {"ipv4 red", "-A INPUT ", markRule("ma1_1", 258)}},
       [](const json& status, const RuleSets& kernel) {
         const json& cp = cpStatus(status, "ip");
         const json& marks = cp.at("intfToMark");
         EXPECT_FALSE(marks.contains("Ethernet1/1")) << marks.dump(1);
         ASSERT_TRUE(marks.contains("Management1/1")) << marks.dump(1);
         const uint32_t mark = cp.at("cpAclStatus").at("cp-web").at("mark").get<uint32_t>();
         EXPECT_GE(mark, 260u);
         EXPECT_TRUE(cp.at("cpAclStatus").at("cp-web").at("intf").contains("Management1/1"));
         EXPECT_FALSE(cp.at("cpAclStatus").at("cp-web").at("intf").contains("Ethernet1/1"));
         for (const char* set : {"ipv4 default", "ipv4 red"}) {
           EXPECT_TRUE(holds(kernel, {set, "-A INPUT ", markRule("ma1_1", mark)})) << set;
         }
       }},
      {"an egress binding of egress-red added on Ethernet1/4.100 (VRF default)",
       [](json& s) { s["acl/intf/config/all"]["ip"]["out"]["Ethernet1/4.100"] = "egress-red"; },
       {"ipv4 default"},
       true,
       {{"ipv4 default", ":", "ipoutdefault_egress-red"},
        {"ipv4 default", "-A FORWARD -o et1_4.100 -j ", "ipoutdefault_egress-red"}},
       {},
       nullptr},
      {"that egress binding removed",
       [](json& s) { s["acl/intf/config/all"]["ip"]["out"].erase("Ethernet1/4.100"); },
       {"ipv4 default"},
       true,
       {{"ipv4 default", ":", "ipoutdefault_egress-web"}},
       {{"ipv4 default", ":", "ipoutdefault_egress-red"},
        {"ipv4 default", "-A FORWARD -o et1_4.100", ""}},
       nullptr},
      {"the ACL of the service ssh changed to snmp-acl",
       [](json& s) {
         s["acl/config"]["ip"]["serviceAcl"]["default"]["ssh"]["aclName"] = "snmp-acl";
       },
       {"ipv4 default"},
       false,
       {{"ipv4 default", "-A SSH_", "-s 192.168.10.0/24 -j ACCEPT"},
        {"ipv4 default", "-A LOG_DENY_SSH_", "ACL:D:snmp-acl:"}},
       {{"ipv4 default", "-A SSH_", "-s 172.16.0.0/12"}},
       [](const json& status, const RuleSets&) {
         EXPECT_EQ(cpStatus(status, "ip").at("serviceAcl").at("default").at("service").at("ssh"),
                   "snmp-acl")
             << status.dump(1);
       }},
      {"the control-plane ACL cp-web6 deleted",
       [](json& s) { ipAcls(s, "ipv6").erase("cp-web6"); },
       {"ipv6 default", "ipv6 red"},
       true,
       {},
       {{"ipv6 default", "", "cp-web6"}, {"ipv6 red", "", "cp-web6"}},
       [](const json& status, const RuleSets&) {
         const json& cp = cpStatus(status, "ipv6");
         EXPECT_FALSE(cp.at("cpAclStatus").contains("cp-web6")) << cp.dump(1);
         EXPECT_FALSE(cp.at("intfToMark").contains("Ethernet1/1")) << cp.dump(1);
         EXPECT_FALSE(aclStatuses(status, "ipv6").contains("cp-web6"));
       }},
  };
  return all;
}

TEST(HostKernelReload, EachReloadedChangeReachesTheKernelInTheVrfsItConcerns) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  const auto ownBefore = bothFamilies("");
  LabHost host;
  json status;
  const std::string startUp = host.settle(&status);
  ASSERT_FALSE(status.is_null()) << host.errors();
  ASSERT_EQ(writtenRuleSets(startUp),
            (std::set<std::string>{"ipv4 default", "ipv4 red", "ipv6 default", "ipv6 red"}))
      << host.errors();
  RuleSets before = host.ruleSets();
  ASSERT_TRUE(holds(before, {"ipv4 default", "-A ", "cp-web -p tcp -m multiport --dports 80,443"}))
      << testing::PrintToString(before.at("ipv4 default"));

  for (const Reload& r : reloads()) {
    SCOPED_TRACE(r.what);
    r.change(host.state());
    const std::string trace = host.reload(&status);
    ASSERT_FALSE(status.is_null()) << host.errors();
    const RuleSets after = host.ruleSets();
    EXPECT_EQ(writtenRuleSets(trace), r.written);
    EXPECT_EQ(rebuiltWholeRuleSet(trace), r.wholeRuleSet);
    for (const auto& [set, lines] : after) {
      if (!r.written.contains(set)) {
        EXPECT_EQ(lines, before.at(set)) << set;
      }
      EXPECT_EQ(chainsOfTwoGenerations(lines), std::vector<std::string>{}) << set;
    }
    for (const Line& l : r.present) {
      EXPECT_TRUE(holds(after, l)) << l.ruleSet << ": " << l.start << "... " << l.part << "\n"
                                   << testing::PrintToString(after.at(l.ruleSet));
    }
    for (const Line& l : r.absent) {
      EXPECT_FALSE(holds(after, l)) << l.ruleSet << ": " << l.start << "... " << l.part;
    }
    if (r.statusCheck) r.statusCheck(status, after);
    before = after;
  }
  EXPECT_EQ(host.stop(), 0) << host.errors();
  EXPECT_EQ(bothFamilies(""), ownBefore);
}

// Red removed together with other changes, at once or in separate reloads in
// every order: the default VRF's rule sets end as a clean start on the final
// file leaves them (chain numbers aside): its egress jumps kept, no chain of
// red and no second generation.
TEST(HostKernelReload, RemovingAVrfWithOtherChangesLeavesTheDefaultVrfAsACleanStart) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  json final = labWithRed("unused");
  for (char step : std::string("dme")) removeRedStep(final, step);
  std::vector<std::string> clean;
  {
    TestNetns ns;
    StateFileHost host(ns.name(), final, "Acl/0");
    ASSERT_FALSE(host.settledStatus().is_null()) << host.errors();
    clean = byChain(shapeOf(ns.name()));
    EXPECT_EQ(host.stop(), 0) << host.errors();
  }
  ASSERT_TRUE(std::find(clean.begin(), clean.end(),
                        "-A FORWARD -o et1_2 -j #ipoutdefault_egress-web") != clean.end())
      << testing::PrintToString(clean);
  for (const auto& [what, reloads] : redRemovalOrders()) {
    SCOPED_TRACE(what);
    LabHost host;
    json status;
    host.settle(&status);
    ASSERT_FALSE(status.is_null()) << host.errors();
    for (const std::string& reload : reloads) {
      for (char step : reload) removeRedStep(host.state(), step);
      host.reload(&status);
      ASSERT_FALSE(status.is_null()) << host.errors();
    }
    EXPECT_EQ(byChain(host.defaultShape()), clean);
    EXPECT_EQ(host.stop(), 0) << host.errors();
  }
}

}  // namespace
}  // namespace VantorTest

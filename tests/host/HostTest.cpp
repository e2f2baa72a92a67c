// vantor-host as a user runs it: the real binary, its output, its status
// file and its exit status. Everything here is a dry run (nothing is applied
// anywhere); the runs that apply are in tests/host_kernel.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/HostProcess.h"
#include "support/LabChanges.h"

namespace {

// The loader's limit on a state file's size.
constexpr off_t kMaxStateFileBytes = off_t(64) << 20;

using VantorTest::exitStatusOf;
using VantorTest::RedRemovalOrder;
using VantorTest::redRemovalOrders;
using VantorTest::removeRedStep;
using VantorTest::slurp;
using VantorTest::TempDir;
using VantorTest::writeFile;

pid_t startHost(const std::vector<std::string>& args, const std::string& outPath,
                const std::string& errPath, const std::vector<std::string>& env = {}) {
  VantorTest::StartOptions options;
  options.env = env;
  return VantorTest::startProgram(VANTOR_HOST_PATH, args, outPath, errPath, options);
}

struct HostRun {
  int status = -1;
  std::string out;
  std::string err;
};

HostRun runHost(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  TempDir dir;
  HostRun r;
  r.status = exitStatusOf(startHost(args, dir.file("out"), dir.file("err"), env));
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
      {withState("/dev/null"), {"/dev/null: is a character device, not a state file"}},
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
  // A usage error is one line with a pointer to --help; no state file is
  // ever taken for granted.
  const Case optionCases[] = {
      {{"--run-for", "soon"}, {"--run-for takes a number of seconds"}},
      {{"--frobnicate"}, {"unknown option '--frobnicate'"}},
      {{"--dry-run", "--run-for", "0"}, {"--state FILE is required"}},
  };
  for (const Case& c : optionCases) {
    HostRun r = runHost(c.args);
    EXPECT_EQ(r.status, 2) << c.message[0];
    EXPECT_EQ(r.err.rfind("vantor-host: " + c.message[0], 0), 0u) << r.err;
    EXPECT_NE(r.err.find("(see vantor-host --help)\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(HostDryRun, HelpGivesTheExitCodesSignalsAndEnvironment) {
  HostRun r = runHost({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* part : {"--state FILE", "exit status:", "  2  ", "SIGHUP", "SIGUSR1",
                           "SIGTERM, SIGINT", "VANTOR_TRACE_FILE", "TELLMARKDIR", "lock file",
                           "/run/vantor", "retry", "0.5 s", "(a path, '.', '..'", "%ACL-6-IPACCESS",
                           "standard error", "kernel log", "nf_log_all_netns"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\nin: " << r.out;
  }
}

// Settings of the environment that cannot take effect are each said once.
TEST(HostDryRun, UnusableTraceSettingsAreEachSaidOnce) {
  TempDir dir;
  struct Case {
    std::vector<std::string> env;
    std::string message;
  };
  const Case cases[] = {
      {{"VANTOR_TRACE=acl/0-9"},
       "vantor-host: warning: VANTOR_TRACE 'acl/0-9': no trace "
       "facility 'acl' (facilities: Acl, Interface, StateFile, Zel, "
       "Zorbel, *)"},
      {{"VANTOR_TRACE=Acl"},
       "vantor-host: warning: VANTOR_TRACE 'Acl': facility 'Acl' has no levels (FACILITY/LEVELS, "
       "e.g. Acl/0-9 or Acl/0,8-9; facilities: Acl, Interface, StateFile, Zel, Zorbel, *)"},
      {{"VANTOR_TRACE=*"}, "vantor-host: warning: VANTOR_TRACE '*': facility '*' has no levels"},
      {{"VANTOR_TRACE=Acl/x"},
       "vantor-host: warning: VANTOR_TRACE 'Acl/x': 'x' of facility 'Acl' is not a level 0-9 or "
       "a range of them ("},
      {{"VANTOR_TRACE=Acl/9-0"},
       "vantor-host: warning: VANTOR_TRACE 'Acl/9-0': levels '9-0' of facility 'Acl' run "
       "backwards (no level is in them; write 0-9)"},
      {{"VANTOR_TRACE=Acl/0,8-9,Zel/"},
       "vantor-host: warning: VANTOR_TRACE 'Acl/0,8-9,Zel/': facility 'Zel' has no levels ("},
      {{"VANTOR_TRACE=Acl/0,x"}, "VANTOR_TRACE 'Acl/0,x': 'x' of facility 'Acl' is not a level"},
      {{"VANTOR_TRACE="}, "vantor-host: warning: VANTOR_TRACE '' names no facility"},
      {{"VANTOR_TRACE=Acl/0", "VANTOR_TRACE_FILE=" + dir.file("no/trace")},
       "VANTOR_TRACE_FILE " + dir.file("no/trace") +
           " cannot be opened: No such file or "
           "directory; traces go to standard error"},
      {{"TELLMARK_DISABLE", "TELLMARKDIR=" + dir.file("no-such-dir")},
       "TELLMARKDIR " + dir.file("no-such-dir") +
           " cannot be used: No such file or directory; "
           "no ring-buffer trace file"},
  };
  for (const Case& c : cases) {
    HostRun r = runHost({"--state", kLab, "--dry-run", "--run-for", "0"}, c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t at = r.err.find(c.message);
    EXPECT_NE(at, std::string::npos) << c.message << "\nin: " << r.err.substr(0, 2000);
    EXPECT_EQ(r.err.find(c.message, at + 1), std::string::npos) << "said twice: " << c.message;
    EXPECT_EQ(r.out, slurp(kLabDryRun));
  }
  // Settings that trace what they say are taken without a word.
  for (const char* setting : {"Zorbel/9", "Zorbel/0,8-9", "Zorbel/9,Zel/9", "Zorbel/3-3"}) {
    HostRun r = runHost({"--state", kLab, "--dry-run", "--run-for", "0"},
                        {std::string("VANTOR_TRACE=") + setting});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("warning: VANTOR_TRACE"), std::string::npos) << setting << "\n" << r.err;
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

// Mistakes in a state file that the JSON and the value forms let through.
// Those that would make the kernel rules broader than written, drop a rule
// or lose a member are refused like any bad value (exit 2, nothing applied);
// names that refer to nothing are applied as written, each with a warning.
TEST(HostDryRun, StateFileMistakesAreRefusedOrWarnedAboutWithTheirPath) {
  using nlohmann::json;
  struct Case {
    const char* name;
    std::function<void(json&)> change;  // of the lab file
    std::string text;                   // instead, the whole file
    bool refused;
    std::string message;  // after "<file>: "
  };
  auto rule = [](const char* acl, const char* seq) {
    return [=](json& d) -> json& { return d["acl/config"]["ip"]["acls"][acl]["rules"][seq]; };
  };
  const auto sshIn = rule("default-eth-port-cp-acl", "10");
  const auto egressDeny = rule("egress-web", "20");
  const std::string kSshIn = "acl/config.ip.acls.default-eth-port-cp-acl.";
  // An egress binding moved to another interface name.
  const auto moveBinding = [](json& d, const char* from, const char* to) {
    json& out = d["acl/intf/config/all"]["ip"]["out"];
    out[to] = out[from];
    out.erase(from);
  };
  const std::string noInterface =
      ", which no interface status and not ip/status define: the ACL is applied to no interface";
  const std::string leftOut =
      ", so this rule is left out of the kernel rules: its packets go on to the next rule (what "
      "it denies passes)\n";
  const Case cases[] = {
      {"duplicate ACL",
       {},
       R"({"acl/config": {"ip": {"acls": {"ssh-in": {"rules": {"10": {"action": "permit"}}},
                                          "ssh-in": {"rules": {}}}}}})",
       true,
       "acl/config.ip.acls.ssh-in: key given twice in one object"},
      {"duplicate rule field",
       {},
       R"({"redundancy/status": {"mode": 0, "protocol": 0, "mode": 1}})",
       true,
       "redundancy/status.mode: key given twice in one object"},
      {"udp established",
       [&](json& d) {
         sshIn(d) = {{"protocol", "udp"}, {"established", true}};
       },
       {},
       true,
       "acl/config.ip.acls.default-eth-port-cp-acl.rules.10.established: applies to protocol tcp "
       "only, not protocol udp"},
      {"tracked without protocol",
       [&](json& d) {
         sshIn(d) = {{"tracked", true}};
       },
       {},
       true,
       kSshIn + "rules.10.tracked: applies to protocol tcp only, not any protocol"},
      {"IPv6 tracked",
       [](json& d) { d["acl/config"]["ipv6"]["acls"]["cp-web6"]["rules"]["10"]["tracked"] = true; },
       {},
       true,
       "acl/config.ipv6.acls.cp-web6.rules.10.tracked: not consulted for IPv6 rules"},
      {"icmpCode without icmpType",
       [&](json& d) {
         sshIn(d) = {{"protocol", "icmp"}, {"icmpCode", 0}};
       },
       {},
       true,
       kSshIn + "rules.10.icmpCode: needs an icmpType"},
      {"icmp with dport",
       [&](json& d) { sshIn(d)["protocol"] = "icmp"; },
       {},
       true,
       kSshIn + "rules.10.dport: ports apply to protocol tcp or udp only, not protocol icmp"},
      {"udp with tcpFlags",
       [&](json& d) {
         sshIn(d) = {{"protocol", "udp"}, {"tcpFlags", {"syn"}}};
       },
       {},
       true,
       kSshIn + "rules.10.tcpFlags: applies to protocol tcp only, not protocol udp"},
      {"gre with dport",
       [&](json& d) { sshIn(d)["protocol"] = "gre"; },
       {},
       true,
       kSshIn + "rules.10.dport: ports apply to protocol tcp or udp only, not protocol gre"},
      {"tcp with icmpType",
       [&](json& d) {
         sshIn(d) = {{"protocol", "tcp"}, {"icmpType", 8}};
       },
       {},
       true,
       kSshIn + "rules.10.icmpType: applies to protocol icmp only, not protocol tcp"},
      {"service of icmp",
       [](json& d) { d["acl/config"]["ip"]["serviceAcl"]["default"]["ssh"]["protocol"] = "icmp"; },
       {},
       true,
       "acl/config.ip.serviceAcl.default.ssh.protocol: a service's protocol is tcp, udp or 0"},
      {"service ACL typo",
       [](json& d) {
         d["acl/config"]["ip"]["serviceAcl"]["default"]["ssh"]["aclName"] = "ssh-acll";
       },
       {},
       false,
       "acl/config.ip.serviceAcl.default.ssh.aclName: names ACL 'ssh-acll', which "
       "acl/config.ip.acls does not define"},
      {"binding to a missing ACL",
       [](json& d) { d["acl/intf/config/all"]["ip"]["out"]["Ethernet1/2"] = "egress-wbe"; },
       {},
       false,
       "acl/intf/config/all.ip.out.Ethernet1/2: binds ACL 'egress-wbe'"},
      {"control-plane binding to a missing ACL",
       [](json& d) { d["acl/config"]["ipv6"]["cpAcl"]["Ethernet1/1"] = "cp-web"; },
       {},
       false,
       "acl/config.ipv6.cpAcl.Ethernet1/1: binds ACL 'cp-web', which acl/config.ipv6.acls does "
       "not define"},
      {"interface in a missing VRF",
       [](json& d) { d["ip/status"]["Ethernet1/3"] = "blue"; },
       {},
       false,
       "ip/status.Ethernet1/3: VRF 'blue' is not listed in cell/1/ip/vrf/status/local"},
      {"global mode without a control-plane ACL",
       [](json& d) { d["acl/config"]["cpAclMode"] = "global"; },
       {},
       false,
       "acl/config.ip.globalCpAcl.red: in global mode VRF 'red' has no control-plane ACL"},
      // A message that ends with a line feed is the whole line.
      {"binding to an interface with a trailing blank",
       [&](json& d) { moveBinding(d, "Ethernet1/2", "Ethernet1/2 "); },
       {},
       false,
       "acl/intf/config/all.ip.out.Ethernet1/2 : binds interface 'Ethernet1/2 '" + noInterface +
           " (did you mean 'Ethernet1/2'?)\n"},
      {"binding to an interface in another case",
       [&](json& d) { moveBinding(d, "Ethernet1/2", "ethernet1/2"); },
       {},
       false,
       "acl/intf/config/all.ip.out.ethernet1/2: binds interface 'ethernet1/2'" + noInterface +
           " (did you mean 'Ethernet1/2'?)\n"},
      {"binding to an interface one edit away",
       [&](json& d) { moveBinding(d, "Ethernet1/3", "Ethernet1/33"); },
       {},
       false,
       "acl/intf/config/all.ip.out.Ethernet1/33: binds interface 'Ethernet1/33'" + noInterface +
           " (did you mean 'Ethernet1/3'?)\n"},
      {"binding to an interface of no near spelling",
       [&](json& d) { moveBinding(d, "Ethernet1/3", "Tunnel7"); },
       {},
       false,
       "acl/intf/config/all.ip.out.Tunnel7: binds interface 'Tunnel7'" + noInterface + "\n"},
      {"control-plane binding to an undefined interface",
       [](json& d) { d["acl/config"]["ip"]["cpAcl"]["Ethernet1/9"] = "cp-web"; },
       {},
       false,
       "acl/config.ip.cpAcl.Ethernet1/9: binds interface 'Ethernet1/9'" + noInterface +
           " (did you mean 'Ethernet1/1'?)\n"},
      {"rule with a vni",
       [&](json& d) { egressDeny(d)["vni"] = 5000; },
       {},
       false,
       "acl/config.ip.acls.egress-web.rules.20.vni: a kernel rule cannot match a vni" + leftOut},
      {"rule with a tni",
       [](json& d) { d["acl/config"]["ipv6"]["acls"]["egress6"]["rules"]["30"]["tni"] = 7; },
       {},
       false,
       "acl/config.ipv6.acls.egress6.rules.30.tni: a kernel rule cannot match a tni" + leftOut},
      {"rule of fragments",
       [&](json& d) { egressDeny(d)["fragments"] = true; },
       {},
       false,
       "acl/config.ip.acls.egress-web.rules.20.fragments: the kernel rules take no rule of "
       "non-initial fragments only" +
           leftOut},
      {"service ACL of an undefined service",
       [](json& d) {
         d["acl/config"]["ip"]["serviceAcl"]["default"]["telnet"] = {{"protocol", "tcp"},
                                                                     {"port", 23}};
       },
       {},
       false,
       "acl/config.ip.serviceAcl.default.telnet: service 'telnet', which acl/config.service does "
       "not list: this service ACL is ignored\n"},
      {"per-VRF family with no control-plane ACL bound",
       [](json& d) { d["acl/config"]["ipv6"].erase("cpAcl"); },
       {},
       false,
       "acl/config.ipv6.cpAcl: in perVrf mode the ipv6 family binds no existing control-plane ACL "
       "to an interface: no control-plane chain is installed for it, so its packets to the switch "
       "(SSH and ping included) are dropped on every Ethernet port (default-eth-port-cp-acl and "
       "default-mgmt-port-cp-acl alone install none)\n"},
      {"namespace given as a path",
       [](json& d) {
         d["cell/1/ip/vrf/status/local"]["red"]["networkNamespace"] = "/var/run/netns/x";
       },
       {},
       true,
       "cell/1/ip/vrf/status/local.red.networkNamespace: '/var/run/netns/x' is not a network "
       "namespace name: the name of the namespace's file in /var/run/netns, one path component "
       "(no '/', not '.' or '..', no control byte); its name is 'x'\n"},
      {"device name with a blank",
       [](json& d) { d["interface/status/all"]["Ethernet1/2"]["deviceName"] = "et1 2"; },
       {},
       false,
       "interface/status/all.Ethernet1/2.deviceName: interface 'Ethernet1/2' has the device name "
       "'et1 2', which the kernel rules cannot carry (device name \"et1 2\" holds a blank, '/', "
       "':', a quote, a backslash or a control byte): no egress ACL is applied on it\n"},
      {"device name with a line feed",
       [](json& d) { d["interface/status/all"]["Ethernet1/2"]["deviceName"] = "et1\n2"; },
       {},
       false,
       "interface/status/all.Ethernet1/2.deviceName: interface 'Ethernet1/2' has the device name "
       "'et1\\x0a2', which the kernel rules cannot carry ("},
      {"device name of 26 bytes",
       [](json& d) {
         d["interface/status/all"]["Ethernet1/2"]["deviceName"] = std::string(26, 'e');
       },
       {},
       false,
       "interface/status/all.Ethernet1/2.deviceName: interface 'Ethernet1/2' has the device name "
       "'" +
           std::string(26, 'e') + "', which the kernel rules cannot carry (device name \"" +
           std::string(26, 'e') + "\" is longer than 15 bytes): no egress ACL is applied on it\n"},
      {"IPv4 address with host bits",
       [&](json& d) { egressDeny(d)["source"] = "10.1.1.5/24"; },
       {},
       false,
       "acl/config.ip.acls.egress-web.rules.20.source: address '10.1.1.5/24' has bits set past its "
       "prefix: it matches 10.1.1.0/24 (one host is written without a prefix)\n"},
      {"IPv4 address with host bits under a mask",
       [&](json& d) { egressDeny(d)["destination"] = "10.1.1.5/255.0.255.0"; },
       {},
       false,
       "acl/config.ip.acls.egress-web.rules.20.destination: address '10.1.1.5/255.0.255.0' has "
       "bits set past its prefix: it matches 10.0.1.0/255.0.255.0 ("},
      {"IPv6 address with host bits",
       [](json& d) {
         d["acl/config"]["ipv6"]["acls"]["egress6"]["rules"]["30"]["source"] = "2001:db8:1::9/64";
       },
       {},
       false,
       "acl/config.ipv6.acls.egress6.rules.30.source: address '2001:db8:1::9/64' has bits set past "
       "its prefix: it matches 2001:db8:1::/64 (one host is written without a prefix)\n"},
      {"NUL in a key",
       {},
       R"({"acl/config": {"k\u0000x": 1}})",
       true,
       "acl/config.k\\x00x: unknown field (known: cpAclMode, service, ip, ipv6, mac)\n"},
      {"NUL in a value",
       {},
       R"({"acl/config": {"cpAclMode": "per\u0000Vrf"}})",
       true,
       "acl/config.cpAclMode: unknown mode 'per\\x00Vrf' (global, perVrf or a number)\n"},
      {"a megabyte of action",
       [&](json& d) { egressDeny(d)["action"] = std::string(1 << 20, 'd'); },
       {},
       true,
       "acl/config.ip.acls.egress-web.rules.20.action: unknown action '" + std::string(64, 'd') +
           "...' (1048576 bytes) (permit, deny or a number)\n"},
      {"log facility with a line feed",
       [](json& d) {
         d["logging/config"]["facilityConfig"]["AC\nL"] = {{"logLevel", 6}};
       },
       {},
       false,
       "logging/config.facilityConfig.AC\\x0aL: no log message has this facility, so the entry "
       "has no effect (facilities: ACL)\n"},
      {"a megabyte of key",
       {},
       R"({"acl/config": {")" + std::string(1 << 20, 'k') + R"(": 1}})",
       true,
       "acl/config." + std::string(1013, 'k') +
           "... (1048587 bytes): unknown field (known: cpAclMode, service, ip, ipv6, mac)\n"},
      {"data-plane limit out of its range",
       [](json& d) { d["cell/1/acl/status/dp"]["slot3"]["dpAclPayloadMaxL2Index"] = 70000; },
       {},
       true,
       "cell/1/acl/status/dp.slot3.dpAclPayloadMaxL2Index: dpAclPayloadMaxL2Index 70000 is out of "
       "range 0-65535\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string text = c.text;
    if (c.change) {
      json state = labState();
      c.change(state);
      text = state.dump();
    }
    const std::string path = dir.file("state.json");
    writeFile(path, text);
    HostRun r = runHost({"--state", path, "--dry-run", "--run-for", "0"});
    const std::string line =
        "vantor-host: " + std::string(c.refused ? "" : "warning: ") + path + ": " + c.message;
    const size_t at = r.err.find(line);
    EXPECT_NE(at, std::string::npos)
        << c.name << "\nwanted: " << line << "\nin: " << r.err.substr(0, 4000);
    EXPECT_TRUE(at == 0 || at == std::string::npos || r.err[at - 1] == '\n') << c.name;
    if (c.refused) {
      EXPECT_EQ(r.status, 2) << c.name;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << "\n" << r.err;
      EXPECT_EQ(r.out, "") << c.name << ": nothing applied";
    } else {
      EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
      EXPECT_NE(r.out.find("### ipv4 VRF default\n"), std::string::npos) << c.name;
    }
  }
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
  // The exit status when the host ends by itself within a generous bound;
  // none when it still runs then.
  std::optional<int> endedByItself() {
    const std::optional<int> status = VantorTest::exitStatusWithin(pid_, 30);
    if (status) pid_ = -1;
    return status;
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

// A reload says the warnings of the file it applies, as a start does.
TEST(HostSignals, AReloadedFilesMistakesAreWarnedAbout) {
  TempDir dir;
  nlohmann::json state = labState();
  const std::string statePath = dir.file("state.json");
  writeFile(statePath, state.dump());
  BackgroundHost host({"--state", statePath, "--dry-run"});
  ASSERT_TRUE(host.waitFor("### ipv6 VRF red\n")) << host.output();
  nlohmann::json& out = state["acl/intf/config/all"]["ip"]["out"];
  out["ethernet1/2"] = out["Ethernet1/2"];
  out.erase("Ethernet1/2");
  writeFile(statePath, state.dump());
  kill(host.pid(), SIGHUP);
  EXPECT_TRUE(host.waitForError(" vantor-host: reloaded " + statePath + "\n")) << host.errors();
  EXPECT_NE(host.errors().find("vantor-host: warning: " + statePath +
                               ": acl/intf/config/all.ip.out.ethernet1/2: binds interface "
                               "'ethernet1/2', which no interface status"),
            std::string::npos)
      << host.errors();
  EXPECT_EQ(host.stop(SIGTERM), 0);
}

// The name of a VRF is outside text: escaped, a line feed in it cannot
// split the header line of its restore texts.
TEST(HostDryRun, TheHeaderOfAVrfsTextsIsOneLineWhateverItsName) {
  TempDir dir;
  nlohmann::json state = labState();
  nlohmann::json& vrfs = state["cell/1/ip/vrf/status/local"];
  vrfs["re\nd"] = vrfs["red"];
  vrfs.erase("red");
  state["ip/status"]["Ethernet1/3"] = "re\nd";
  const std::string statePath = dir.file("state.json");
  writeFile(statePath, state.dump());
  HostRun r = runHost({"--state", statePath, "--dry-run", "--run-for", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n### ipv4 VRF re\\x0ad\n*filter\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n### ipv6 VRF re\\x0ad\n*filter\n"), std::string::npos);
  EXPECT_EQ(r.out.find("VRF re\n"), std::string::npos);
}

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
  // One line says what was reloaded, stamped like the log lines.
  const std::regex stamp("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} ");
  const std::regex reloaded("(^|\n)" + std::string("[0-9]{4}-[0-9-]+ [0-9:.]+ ") +
                            "vantor-host: reloaded " + statePath + "\n");
  EXPECT_TRUE(host.waitForError(" vantor-host: reloaded " + statePath + "\n")) << host.errors();
  EXPECT_TRUE(std::regex_search(host.errors(), reloaded)) << host.errors();

  // Files that cannot be applied change nothing: each is reported and the
  // host keeps running.
  struct BadReload {
    std::string text;  // empty: a sparse file past the size limit
    std::string message;
    bool fifo = false;  // a FIFO in place of the file, which no one writes
  };
  const std::string kept = " (not applied; the running state is kept)";
  const BadReload reloads[] = {
      {"{ not json", statePath + ": not valid JSON"},
      {R"({"acl/config": {"service": [1e400]}})", statePath + ": acl/config.service.0: "},
      {"", statePath + ": larger than the 64 MiB"},
      {"", statePath + ": is a FIFO, not a state file" + kept, true},
  };
  for (const BadReload& bad : reloads) {
    unlink(statePath.c_str());
    if (bad.fifo) {
      ASSERT_EQ(mkfifo(statePath.c_str(), 0600), 0);
    } else {
      writeFile(statePath, bad.text);
    }
    if (bad.text.empty() && !bad.fifo) {
      ASSERT_EQ(truncate(statePath.c_str(), kMaxStateFileBytes + 1), 0);
    }
    kill(host.pid(), SIGHUP);
    // Asserted: a host held on the FIFO would not read the signals below.
    ASSERT_TRUE(host.waitForError(bad.message)) << host.errors();
    ASSERT_EQ(kill(host.pid(), 0), 0) << bad.message;
    // The failure line is stamped like the log lines, and says the running
    // state is kept.
    const std::string errors = host.errors();
    const size_t at = errors.find(bad.message);
    const size_t lineStart =
        errors.rfind('\n', at) == std::string::npos ? 0 : errors.rfind('\n', at) + 1;
    const std::string line = errors.substr(lineStart, errors.find('\n', at) - lineStart);
    EXPECT_TRUE(std::regex_search(line, stamp, std::regex_constants::match_continuous)) << line;
    EXPECT_NE(line.find(" vantor-host: reload: "), std::string::npos) << line;
    EXPECT_NE(line.find("(not applied; the running state is kept)"), std::string::npos) << line;
  }

  // The host still follows the file: a good one is applied again.
  state["cell/1/ip/vrf/status/local"]["green"] = {{"state", "up"}, {"networkNamespace", "green"}};
  unlink(statePath.c_str());
  writeFile(statePath, state.dump());
  kill(host.pid(), SIGHUP);
  EXPECT_TRUE(host.waitFor("### ipv4 VRF green\n")) << host.output() << host.errors();

  EXPECT_EQ(host.stop(SIGTERM), 0);
  EXPECT_FALSE(nlohmann::json::parse(slurp(statusPath), nullptr, false).is_discarded());
}

// The status file as a script reads it: it appears only when asked for
// (SIGUSR1) and at stop, whole, and every value with fields is an object of
// typed fields.
TEST(HostSignals, TheStatusFileAppearsWholeWhenAskedForWithTypedFields) {
  using nlohmann::json;
  TempDir statusDir;
  const std::string statusPath = statusDir.file("status.json");
  BackgroundHost host({"--state", kLab, "--dry-run", "--status-out", statusPath});
  ASSERT_TRUE(host.waitFor("### ipv6 VRF red\n")) << host.output();
  struct stat st {};
  EXPECT_NE(stat(statusPath.c_str(), &st), 0) << "the status file is there before it is asked for";

  // A path as a script's query gives it: the keys from the top.
  auto at = [](const json& doc, std::initializer_list<const char*> keys) -> json {
    const json* v = &doc;
    for (const char* k : keys) {
      if (!v->is_object() || !v->contains(k)) return nullptr;
      v = &(*v)[k];
    }
    return *v;
  };
  kill(host.pid(), SIGUSR1);
  json status;
  for (int i = 0; i < 100 && status.is_null(); ++i) {
    usleep(50 * 1000);
    const json read = json::parse(slurp(statusPath), nullptr, false);
    if (!read.is_discarded()) status = read;
  }
  ASSERT_FALSE(status.is_null()) << host.errors();
  // .["acl/status/all"].status.ip.acl["egress-web"].ruleStatus["10"]
  const json rule10 =
      at(status, {"acl/status/all", "status", "ip", "acl", "egress-web", "ruleStatus", "10"});
  ASSERT_TRUE(rule10.is_object()) << status.dump(1);
  EXPECT_TRUE(rule10["packetCount"].is_number_unsigned()) << rule10;
  EXPECT_EQ(rule10["lastChangeTime"], 3.5);
  // .["cell/1/acl/status/cp"].status.ip.intfToMark["Ethernet1/1"]
  const json mark =
      at(status, {"cell/1/acl/status/cp", "status", "ip", "intfToMark", "Ethernet1/1"});
  ASSERT_TRUE(mark.is_object()) << status.dump(1);
  EXPECT_TRUE(mark["mark"].is_number_unsigned()) << mark;
  EXPECT_EQ(mark["aclName"], "cp-web");

  // At stop it is written again, whole; nothing else is left beside it.
  ASSERT_EQ(unlink(statusPath.c_str()), 0);
  EXPECT_EQ(host.stop(SIGTERM), 0);
  EXPECT_FALSE(json::parse(slurp(statusPath), nullptr, false).is_discarded());
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(statusDir.path())) {
    EXPECT_EQ(e.path().filename(), "status.json");
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

// A FIFO at the state file's path: opening it would wait for a writer,
// with every signal unread.
TEST(HostDryRun, AStateFileThatIsAFifoIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  const std::string fifo = dir.file("state.json");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  BackgroundHost host({"--state", fifo, "--dry-run", "--run-for", "0"});
  const std::optional<int> status = host.endedByItself();
  ASSERT_TRUE(status) << "the host still waits on the FIFO";
  EXPECT_EQ(*status, 2);
  EXPECT_NE(host.errors().find(fifo + ": is a FIFO, not a state file"), std::string::npos)
      << host.errors();
  EXPECT_EQ(host.output(), "");
}

// A FIFO as the status file, there at start or put in its place later:
// opening or writing it would wait for a reader, with every signal unread.
// It is refused at start; in place of the file later, each write fails and
// the stop still ends the host, whether or not a reader holds it open.
TEST(HostDryRun, AStatusFileThatIsAFifoNeverHoldsTheHost) {
  TempDir dir;
  const std::string fifo = dir.file("status.json");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  BackgroundHost atStart({"--state", kLab, "--dry-run", "--run-for", "0", "--status-out", fifo});
  const std::optional<int> refused = atStart.endedByItself();
  ASSERT_TRUE(refused) << "the host still waits on the FIFO";
  EXPECT_EQ(*refused, 2);
  EXPECT_NE(atStart.errors().find("--status-out " + fifo + ": cannot write: is a FIFO"),
            std::string::npos)
      << atStart.errors();
  EXPECT_EQ(atStart.output(), "");

  for (const bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "a reader holds it open" : "no reader");
    ASSERT_EQ(unlink(fifo.c_str()), 0);
    BackgroundHost host({"--state", kLab, "--dry-run", "--status-out", fifo});
    ASSERT_TRUE(host.waitFor("### ipv6 VRF red\n")) << host.output();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A reader that reads nothing: a write would wait for it forever.
    const int held = reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    kill(host.pid(), SIGUSR1);
    const std::string failure = "cannot write the status file " + fifo + ": is a FIFO";
    EXPECT_TRUE(host.waitForError(failure)) << host.errors();
    kill(host.pid(), SIGTERM);
    const std::optional<int> status = host.endedByItself();
    ASSERT_TRUE(status) << "the stop waits on the FIFO";
    EXPECT_EQ(*status, 1) << host.errors();
    if (held >= 0) close(held);
  }
}

// The host sees its blocked signals only through a signalfd: when none can
// be made it says so and does not start, rather than run unstoppably.
TEST(HostDryRun, NoSignalDescriptorMeansNoStart) {
  const std::string prlimit = "/usr/bin/prlimit";
  if (access(prlimit.c_str(), X_OK) != 0) GTEST_SKIP() << prlimit << " is not installed";
#ifdef __SANITIZE_ADDRESS__
  // Their checks open files of their own all along, and fail before the host
  // has run when there are none left.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  // Some limit on descriptors lets the loader (and any sanitizer runtime)
  // start the host but leaves it no signalfd; below it the host does not
  // start at all, above it it runs. What is inherited differs from run to
  // run of the tests, so the limit is found by trying.
  const std::string message =
      "vantor-host: cannot watch signals (signalfd: Too many open files); not started\n";
  bool refused = false;
  for (int limit = 3; limit < 32 && !refused; ++limit) {
    TempDir dir;
    const pid_t pid =
        VantorTest::startProgram(prlimit,
                                 {"--nofile=" + std::to_string(limit), VANTOR_HOST_PATH, "--state",
                                  kLab, "--dry-run", "--run-for", "0"},
                                 dir.file("out"), dir.file("err"));
    const int status = exitStatusOf(pid);
    refused = status == 2 && slurp(dir.file("err")) == message && slurp(dir.file("out")).empty();
    // It ran: every limit from here on lets it.
    if (status == 0) break;
  }
  EXPECT_TRUE(refused);
}

// Whatever the order of the changes, from the reload that removes red on no
// text of red is written: its programmers go with it.
TEST(HostSignals, ARemovedVrfWritesNothingWhateverChangesWithIt) {
  for (const RedRemovalOrder& c : redRemovalOrders()) {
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
      for (char step : reload) removeRedStep(state, step);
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

// The kernel takes the fixed blocks and the chains named from hostile, long
// and reserved names: each text is loaded with the legacy restore tool
// (--noflush, as the programmers' texts build on what is in place) into a
// fresh namespace.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iptables/ChainNames.h"
#include "iptables/InstalledChains.h"
#include "iptables/RestoreTexts.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace {

using Vantor::ControlPlaneMode;
using Vantor::RestoreFamily;
using VantorTest::IpFamily;

IpFamily harnessFamily(RestoreFamily family) {
  return family == RestoreFamily::ipv4 ? IpFamily::ipv4 : IpFamily::ipv6;
}

VantorTest::RunResult restore(const VantorTest::TestNetns& ns, RestoreFamily family,
                              const std::string& text) {
  const std::string tool = VantorTest::systemTool(
      family == RestoreFamily::ipv4 ? "iptables-legacy-restore" : "ip6tables-legacy-restore");
  return VantorTest::runIn(ns.name(), {tool, "--noflush"}, text);
}

bool declares(const std::vector<std::string>& lines, const std::string& chain) {
  for (const std::string& line : lines) {
    if (line == ":" + chain + " -") return true;
  }
  return false;
}

const std::vector<std::string> kHostile = {
    "a b",   "a\"b",        "a'b",         "a\\b", "\n-I INPUT -j ACCEPT",
    "x\r\n", "\t",          "\x01\x02",    "-x",   "!x",
    "",      "caf\xc3\xa9", "x -j ACCEPT", "#c",   "averyveryverylongnamethatgoesonandon"};

TEST(RestoreTextsKernel, StartupTextsLoad) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (RestoreFamily family : {RestoreFamily::ipv4, RestoreFamily::ipv6}) {
    for (ControlPlaneMode mode : {ControlPlaneMode::perVrf, ControlPlaneMode::global}) {
      SCOPED_TRACE(std::string(family == RestoreFamily::ipv4 ? "ipv4 " : "ipv6 ") +
                   (mode == ControlPlaneMode::perVrf ? "per-VRF" : "global"));
      VantorTest::TestNetns ns;
      const VantorTest::RunResult r = restore(ns, family, Vantor::initialClearText(family, mode));
      ASSERT_EQ(r.exitStatus, 0) << r.err;
      const std::string save = VantorTest::iptablesSave(ns.name(), harnessFamily(family));
      const std::vector<std::string> input = VantorTest::chainRules(save, "INPUT");
      if (mode == ControlPlaneMode::perVrf) {
        // The two inserts leave internal+ first, then lo.
        std::vector<std::string> expected = {"-A INPUT -i internal+ -j ACCEPT",
                                             "-A INPUT -i lo -j ACCEPT"};
        if (family == RestoreFamily::ipv4) {
          expected.push_back("-A INPUT -m mark --mark 0x1030000/0xffff0000 -j ACCEPT");
        }
        EXPECT_EQ(input, expected);
      } else {
        ASSERT_EQ(input.size(), 1u);
        EXPECT_NE(input[0].find("33434:33636"), std::string::npos);
      }
    }
  }
}

// One per-VRF rule set the way the programmers assemble it: the prologue, a
// control-plane chain with its start-up fragments and reject rule, the
// logging chains, and the epilogue; then the global-mode blocks.
TEST(RestoreTextsKernel, RuleSetBlocksLoad) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (RestoreFamily family : {RestoreFamily::ipv4, RestoreFamily::ipv6}) {
    VantorTest::TestNetns ns;
    ASSERT_EQ(
        restore(ns, family, Vantor::initialClearText(family, ControlPlaneMode::perVrf)).exitStatus,
        0);
    const std::string chain = Vantor::conciseAclChainName(41, "web");
    std::string text = "*filter\n-N " + chain + "\n";
    text += "-N " + Vantor::permitLogChainName(chain) + "\n-N " + Vantor::denyLogChainName(chain) +
            "\n";
    text += Vantor::logChainRules(Vantor::permitLogChainName(chain),
                                  Vantor::denyLogChainName(chain), "web");
    text += "COMMIT\n";
    text += Vantor::rulesPrologue(family);
    for (std::string_view fragment : Vantor::initRules(family, ControlPlaneMode::perVrf)) {
      text += "-I " + chain + std::string(fragment) + "\n";
    }
    text += "-A " + chain + std::string(Vantor::UDP_REJECT_SUFFIX);
    text += "-I INPUT -j " + chain + "\n";
    text += Vantor::rulesEpilogue(family, ControlPlaneMode::perVrf);
    const VantorTest::RunResult r = restore(ns, family, text);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string save = VantorTest::iptablesSave(ns.name(), harnessFamily(family));
    EXPECT_EQ(VantorTest::chainRules(save, chain).size(), 5u);

    VantorTest::TestNetns globalNs;
    ASSERT_EQ(restore(globalNs, family, Vantor::initialClearText(family, ControlPlaneMode::global))
                  .exitStatus,
              0);
    std::string global = "*filter\n" + std::string(Vantor::SERVICE_CHAIN_DECL) + "COMMIT\n";
    global += Vantor::rulesPrologue(family);
    global += Vantor::LOG_CHAIN_DECLS;
    global += Vantor::logChainRules("LOG_PERMIT", "LOG_DENY", "default-control-plane-acl");
    global += Vantor::globalServiceLogEntryRules("default-control-plane-acl");
    for (std::string_view line : Vantor::initRules(family, ControlPlaneMode::global)) {
      global += std::string(line) + "\n";
    }
    global += Vantor::rulesEpilogue(family, ControlPlaneMode::global);
    const VantorTest::RunResult g = restore(globalNs, family, global);
    ASSERT_EQ(g.exitStatus, 0) << g.err;
    const std::string globalSave = VantorTest::iptablesSave(globalNs.name(), harnessFamily(family));
    EXPECT_EQ(VantorTest::chainRules(globalSave, "INPUT").size(), 8u);
  }
}

// A creation text of chain families named from hostile names, with logging
// rules that carry those names in their prefixes, loads as a whole and adds
// nothing but what it declares. Names are claimed as the programmer claims
// them: a name in use already (cut names of large counters and long names
// can meet) is given to nobody else.
TEST(RestoreTextsKernel, ChainsOfHostileNamesLoad) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (RestoreFamily family : {RestoreFamily::ipv4, RestoreFamily::ipv6}) {
    VantorTest::TestNetns ns;
    Vantor::InstalledChains installed;
    std::vector<std::string> chains;
    std::string text = "*filter\n";
    uint32_t number = 4000000000u;
    for (const std::string& h : kHostile) {
      std::string c = Vantor::conciseAclChainName(number++, h);
      while (!installed.familyIs(c)) c = Vantor::conciseAclChainName(number++, h);
      Vantor::InstalledChains::Family& f = *installed.family(c);
      text += "-N " + c + "\n-N " + f.permitLog() + "\n-N " + f.denyLog() + "\n";
      text += Vantor::logChainRules(f.permitLog(), f.denyLog(), h);
      text += "-N " + f.dispatch() + "\n-A " + f.dispatch() + " -j ACCEPT\n";
      text += Vantor::serviceLogEntryRules(f.dispatchLog(), h, f.dispatch());
      chains.insert(chains.end(), {c, f.permitLog(), f.denyLog(), f.dispatch(), f.dispatchLog()});
      for (const std::string& service : {h, std::string("ssh")}) {
        const Vantor::InstalledChains::ServiceChains* s = nullptr;
        if (installed.serviceIs(f, Zel::Name(service), &s) !=
            Vantor::InstalledChains::Claim::created) {
          continue;
        }
        for (const Zel::String8* name : {&s->chain, &s->permitLog, &s->denyLog}) {
          text += "-N " + *name + "\n";
          chains.push_back(*name);
        }
      }
      const Zel::String8* plugin = nullptr;
      if (installed.pluginIs(f, Zel::Name(h), &plugin) == Vantor::InstalledChains::Claim::created) {
        text += "-N " + *plugin + "\n-I " + c + " -j " + *plugin + "\n";
        chains.push_back(*plugin);
      }
    }
    text += "COMMIT\n";
    EXPECT_EQ(installed.liveCount(), chains.size());
    const VantorTest::RunResult r = restore(ns, family, text);
    ASSERT_EQ(r.exitStatus, 0) << r.err << text;
    const std::string save = VantorTest::iptablesSave(ns.name(), harnessFamily(family));
    const std::vector<std::string> lines = VantorTest::tableLines(save);
    for (const std::string& c : chains) EXPECT_TRUE(declares(lines, c)) << c;
    EXPECT_TRUE(VantorTest::chainRules(save, "INPUT").empty());
    // Declared: three built-in chains and every chain above, nothing else.
    size_t declared = 0;
    for (const std::string& line : lines) declared += !line.empty() && line[0] == ':';
    EXPECT_EQ(declared, 3 + chains.size());
  }
}

// Global mode: service chains of long names and of names of built-in chains
// or targets load, and flushing them leaves INPUT and the LOG target alone.
TEST(RestoreTextsKernel, GlobalServiceChainsOfLongAndReservedNamesLoad) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  const std::vector<std::string> services = {
      "ssh", "averyveryverylongservicename", "log", "input", "service", "a b\n-A INPUT -j ACCEPT"};
  VantorTest::TestNetns ns;
  ASSERT_EQ(restore(ns, RestoreFamily::ipv4,
                    Vantor::initialClearText(RestoreFamily::ipv4, ControlPlaneMode::global))
                .exitStatus,
            0);
  std::string declare = "*filter\n" + std::string(Vantor::SERVICE_CHAIN_DECL);
  std::string flush = "*filter\n";
  for (const std::string& s : services) {
    for (const std::string& c : {std::string(Vantor::globalServiceChainName(s)),
                                 std::string(Vantor::globalServicePermitLogChainName(s)),
                                 std::string(Vantor::globalServiceDenyLogChainName(s))}) {
      declare += ":" + c + " -\n";
      flush += "-F " + c + "\n";
    }
  }
  declare += "COMMIT\n";
  flush += Vantor::SERVICE_CHAIN_DECL;
  flush += Vantor::LOG_CHAIN_DECLS;
  flush += Vantor::logChainRules("LOG_PERMIT", "LOG_DENY", "acl");
  flush += "COMMIT\n";
  const VantorTest::RunResult d = restore(ns, RestoreFamily::ipv4, declare);
  ASSERT_EQ(d.exitStatus, 0) << d.err;
  const VantorTest::RunResult f = restore(ns, RestoreFamily::ipv4, flush);
  ASSERT_EQ(f.exitStatus, 0) << f.err;
  const std::string save = VantorTest::iptablesSave(ns.name(), IpFamily::ipv4);
  EXPECT_EQ(VantorTest::chainRules(save, "INPUT").size(), 1u);
  EXPECT_EQ(VantorTest::chainRules(save, "LOG_PERMIT").size(), 2u);
}

}  // namespace

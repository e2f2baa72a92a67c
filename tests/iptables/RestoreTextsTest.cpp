// The fixed restore texts, compared byte for byte with their expected texts,
// and the texts filled from the logging formats.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "iptables/ChainNames.h"
#include "iptables/RestoreTexts.h"

namespace {

using Vantor::ControlPlaneMode;
using Vantor::RestoreFamily;

// Read during static initialisation, before any test steps the counter.
const uint32_t genIdAtLoad = Vantor::genId;

// Counts newline characters, so a last line without its newline is not counted: "Management0"
// gives 0 and UDP_REJECT_SUFFIX gives 1.
size_t lineCount(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// The byte and line counts are written by hand, apart from the expected text. An edit made alike
// to a block and to its expected copy therefore still fails until the counts are changed on
// purpose.
struct BlockCase {
  const char* name;
  std::string_view actual;
  std::string_view expected;
  size_t bytes;
  size_t lines;
};

// The table is built on the first call, which comes from a running test, so it does not depend on
// the order in which source files initialise their globals.
const std::vector<BlockCase>& blockCases() {
  static const std::vector<BlockCase> cases = {
      {"FLUSH_ALL_TABLES", Vantor::FLUSH_ALL_TABLES,
       "*raw\n-F\n-X\nCOMMIT\n*mangle\n-F\n-X\nCOMMIT\n*filter\n-F\n-X\nCOMMIT\n", 60, 12},
      {"IPV4_PROLOGUE", Vantor::IPV4_PROLOGUE,
       "*raw\n-F PREROUTING\n-A PREROUTING -m mark --mark 0x3475/0x0000ffff -j NOTRACK\n"
       "-A PREROUTING -d 224.0.0.0/4 -j NOTRACK\n-A PREROUTING -p udp --dport 3784 -j NOTRACK\n"
       "-A PREROUTING -p udp --dport 3785 -j NOTRACK\n-A OUTPUT -p ospf -j NOTRACK\nCOMMIT\n"
       "*filter\n-F INPUT\n-F FORWARD\n-F OUTPUT\n:INPUT DROP\n:FORWARD DROP\n:OUTPUT DROP\n",
       320, 15},
      {"IPV6_PROLOGUE", Vantor::IPV6_PROLOGUE,
       "*raw\n-F PREROUTING\n-A PREROUTING -p udp --dport 3784 -j NOTRACK\n"
       "-A PREROUTING -p udp --dport 3785 -j NOTRACK\nCOMMIT\n*filter\n-F INPUT\n-F FORWARD\n"
       ":INPUT DROP\n",
       156, 9},
      {"IPV4_EPILOGUE_PER_VRF", Vantor::IPV4_EPILOGUE_PER_VRF,
       "-A FORWARD -o ma+ -j DROP\n"
       "-A FORWARD ! -s 127.0.0.0/255.0.0.0 ! -d 127.0.0.0/255.0.0.0 -j ACCEPT\n"
       "-A OUTPUT -o lo -j ACCEPT\n-A OUTPUT -o internal+ -j ACCEPT\n"
       "-A OUTPUT ! -s 127.0.0.0/8 ! -d 127.0.0.0/8 -j ACCEPT\n-I INPUT -i lo -j ACCEPT\n"
       "-I INPUT -i internal+ -j ACCEPT\n-A INPUT -m mark --mark 0x1030000/0xffff0000 -j ACCEPT\n"
       "COMMIT\n",
       329, 9},
      {"IPV4_EPILOGUE_GLOBAL", Vantor::IPV4_EPILOGUE_GLOBAL,
       "-A INPUT -p udp --dport 33434:33636 -j REJECT\n-A FORWARD -o ma+ -j DROP\n"
       "-A FORWARD ! -s 127.0.0.0/255.0.0.0 ! -d 127.0.0.0/255.0.0.0 -j ACCEPT\n"
       "-A OUTPUT -o lo -j ACCEPT\n-A OUTPUT -o internal+ -j ACCEPT\n"
       "-A OUTPUT ! -s 127.0.0.0/8 ! -d 127.0.0.0/8 -j ACCEPT\nCOMMIT\n",
       263, 7},
      {"IPV6_EPILOGUE_PER_VRF", Vantor::IPV6_EPILOGUE_PER_VRF,
       "-A FORWARD -o ma+ -j DROP\n-A FORWARD -j ACCEPT\n-I INPUT -i lo -j ACCEPT\n"
       "-I INPUT -i internal+ -j ACCEPT\nCOMMIT\n",
       111, 5},
      {"IPV6_EPILOGUE_GLOBAL", Vantor::IPV6_EPILOGUE_GLOBAL,
       "-A INPUT -p udp --dport 33434:33636 -j REJECT\n-A FORWARD -o ma+ -j DROP\n"
       "-A FORWARD -j ACCEPT\nCOMMIT\n",
       100, 4},
      {"LOG_CHAIN_DECLS", Vantor::LOG_CHAIN_DECLS, ":LOG_PERMIT -\n:LOG_DENY -\n", 26, 2},
      {"SERVICE_CHAIN_DECL", Vantor::SERVICE_CHAIN_DECL, ":SERVICE -\n-A SERVICE -j ACCEPT\n", 32,
       2},
      {"UDP_REJECT_SUFFIX", Vantor::UDP_REJECT_SUFFIX, " -p udp --dport 33434:33636 -j REJECT\n",
       38, 1},
      {"MANAGEMENT0_NAME", Vantor::MANAGEMENT0_NAME, "Management0", 11, 0},
  };
  return cases;
}

TEST(RestoreTexts, FixedBlocksHoldTheirExactBytes) {
  for (const BlockCase& c : blockCases()) {
    // One loop checks all blocks, so the trace is what tells which block a failure belongs to.
    SCOPED_TRACE(c.name);
    // Both sides become std::string so that gtest can print a line by line difference for a
    // multi-line text.
    EXPECT_EQ(std::string(c.actual), std::string(c.expected));
    // For LOG_CHAIN_DECLS, ":LOG_PERMIT -" and ":LOG_DENY -" with their newlines take 14 + 12 = 26
    // bytes.
    EXPECT_EQ(c.actual.size(), c.bytes);
    EXPECT_EQ(lineCount(c.actual), c.lines);
  }
}

TEST(RestoreTexts, RuleSetBuilderNamesDenoteTheSameBlocks) {
  using namespace Vantor;
  // Names without GLOBAL pair with the per-VRF epilogues. Both families share one log chain block
  // and one UDP reject suffix, so a change to either of these reaches IPv4 and IPv6 together.
  const std::vector<std::pair<std::string_view, std::string_view>> pairs = {
      {IPV4_RULES_PROLOGUE, IPV4_PROLOGUE},
      {IPV6_RULES_PROLOGUE, IPV6_PROLOGUE},
      {IPV4_RULES_EPILOGUE, IPV4_EPILOGUE_PER_VRF},
      {IPV6_RULES_EPILOGUE, IPV6_EPILOGUE_PER_VRF},
      {IPV4_GLOBAL_RULES_EPILOGUE, IPV4_EPILOGUE_GLOBAL},
      {IPV6_GLOBAL_RULES_EPILOGUE, IPV6_EPILOGUE_GLOBAL},
      {IPV4_LOG_CHAINS, LOG_CHAIN_DECLS},
      {IPV6_LOG_CHAINS, LOG_CHAIN_DECLS},
      {SERVICE_CHAIN_BLOCK, SERVICE_CHAIN_DECL},
      {IPV4_UDP_REJECT_RULE, UDP_REJECT_SUFFIX},
      {IPV6_UDP_REJECT_RULE, UDP_REJECT_SUFFIX},
  };
  // string_view equality compares contents, not addresses, so an alias may be a separate copy as
  // long as its bytes agree.
  for (const auto& [alias, block] : pairs) EXPECT_EQ(alias, block);
}

TEST(RestoreTexts, StartupRuleTablesHoldTheirExactTexts) {
  // Per-VRF entries are suffixes: they begin with a space and name no chain, so the "-A <chain>"
  // part has to be put before them.
  const std::vector<std::string> v4Suffixes = {
      " -s 127.0.0.0/8 -j DROP", " -d 127.0.0.0/8 -j DROP",
      " -p tcp -m multiport --dports 3601,9979,9998,9999 -j DROP",
      " -p udp --sport 3503 -j ACCEPT"};
  const std::vector<std::string> v6Suffixes = {
      " -s ::1/128 -j DROP", " -d ::1/128 -j DROP",
      " -p tcp -m multiport --dports 3601,9979,9998,9999 -j DROP",
      " -p udp --sport 3503 -j ACCEPT"};
  const std::vector<std::string> v4Rules = {
      "-A INPUT -i lo -j ACCEPT",
      "-A INPUT -i internal+ -j ACCEPT",
      "-A INPUT -i fabric+ -j ACCEPT",
      "-A INPUT -s 127.0.0.0/8 -j DROP",
      "-A INPUT -d 127.0.0.0/8 -j DROP",
      "-A INPUT -p tcp -m multiport --dports 3601,9979,9998,9999 -j DROP",
      "-A INPUT -p udp --sport 3503 -j ACCEPT"};
  // The families differ just in the loopback source and destination, at indexes 3 and 4. A rule
  // inserted before them in v4Rules moves these indexes too.
  std::vector<std::string> v6Rules = v4Rules;
  v6Rules[3] = "-A INPUT -s ::1/128 -j DROP";
  v6Rules[4] = "-A INPUT -d ::1/128 -j DROP";

  // Copies the entries into strings in table order, so the comparisons below check count and order
  // as well as text.
  auto texts = [](RestoreFamily f, ControlPlaneMode m) {
    std::vector<std::string> out;
    for (std::string_view t : Vantor::initRules(f, m)) out.emplace_back(t);
    return out;
  };
  EXPECT_EQ(texts(RestoreFamily::ipv4, ControlPlaneMode::perVrf), v4Suffixes);
  EXPECT_EQ(texts(RestoreFamily::ipv6, ControlPlaneMode::perVrf), v6Suffixes);
  EXPECT_EQ(texts(RestoreFamily::ipv4, ControlPlaneMode::global), v4Rules);
  EXPECT_EQ(texts(RestoreFamily::ipv6, ControlPlaneMode::global), v6Rules);
}

TEST(RestoreTexts, StartupTextPerFamilyAndMode) {
  using namespace Vantor;
  // string_view has no operator+ for joining with strings, so the concatenations below need a
  // std::string on their left.
  const std::string flush(FLUSH_ALL_TABLES);
  struct Case {
    RestoreFamily family;
    ControlPlaneMode mode;
    std::string expected;
  };
  // The prologues leave their filter section open and the epilogues bring its COMMIT, so the
  // pieces work in this order alone. IPv4 per VRF comes to 60 + 320 + 329 = 709 bytes in 12 + 15 +
  // 9 = 36 lines. IPv6 has an extra OUTPUT accept between the two, as neither of its blocks holds
  // an OUTPUT rule.
  const std::vector<Case> cases = {
      {RestoreFamily::ipv4, ControlPlaneMode::perVrf,
       flush + std::string(IPV4_PROLOGUE) + std::string(IPV4_EPILOGUE_PER_VRF)},
      {RestoreFamily::ipv4, ControlPlaneMode::global,
       flush + std::string(IPV4_PROLOGUE) + std::string(IPV4_EPILOGUE_GLOBAL)},
      {RestoreFamily::ipv6, ControlPlaneMode::perVrf,
       flush + std::string(IPV6_PROLOGUE) + "-A OUTPUT -j ACCEPT\n" +
           std::string(IPV6_EPILOGUE_PER_VRF)},
      {RestoreFamily::ipv6, ControlPlaneMode::global,
       flush + std::string(IPV6_PROLOGUE) + "-A OUTPUT -j ACCEPT\n" +
           std::string(IPV6_EPILOGUE_GLOBAL)},
  };
  for (const Case& c : cases) {
    const std::string text = initialClearText(c.family, c.mode);
    EXPECT_EQ(text, c.expected);
    // Two raw and two filter sections, each closed by its own COMMIT.
    EXPECT_EQ(lineCount(text), lineCount(c.expected));
    EXPECT_EQ(text.back(), '\n');
  }
  EXPECT_EQ(std::string(initialClearText(RestoreFamily::ipv4, ControlPlaneMode::perVrf))
                .find("-A OUTPUT -j ACCEPT\n"),
            std::string::npos);
}

TEST(RestoreTexts, LoadTimeDefinitions) {
  // Compares the copy taken at load, because the live counter may have moved by the time this test
  // runs.
  EXPECT_EQ(genIdAtLoad, 0u);
  EXPECT_EQ(Vantor::ACCEPT_LOCAL_MARK, "85");
  EXPECT_EQ(Vantor::ACCEPT_LOCAL_MARK.size(), 2u);
}

TEST(RestoreTexts, LogChainRulesCarryTheFirst22BytesOfTheAclName) {
  // The name has 26 letters and is cut after "v", the 22nd. "ACL:P:" + 22 + ":" makes 29 bytes,
  // the longest prefix the LOG target takes. LOG does not end the walk through a chain, so the
  // ACCEPT or DROP must come after it; placed first, it would keep the log rule from being
  // reached.
  const std::string rules =
      Vantor::logChainRules("LOG_PERMIT_3web", "LOG_DENY_3web", "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(
      rules,
      "-A LOG_PERMIT_3web -j LOG --log-prefix \"ACL:P:abcdefghijklmnopqrstuv:\" --log-level 6 -m "
      "limit --limit 2/second --limit-burst 10\n"
      "-A LOG_PERMIT_3web -j ACCEPT\n"
      "-A LOG_DENY_3web -j LOG --log-prefix \"ACL:D:abcdefghijklmnopqrstuv:\" --log-level 6 -m "
      "limit --limit 2/second --limit-burst 10\n"
      "-A LOG_DENY_3web -j DROP\n");
}

TEST(RestoreTexts, ServiceLogEntryRulesFillTheirFormats) {
  // The per-VRF form is given its chain names and creates the log chain with -N, which fails if
  // the chain already exists.
  EXPECT_EQ(
      std::string(Vantor::serviceLogEntryRules("LOG_SERVICE_PERMIT_41web", "web", "SERVICE_41web")),
      "-N LOG_SERVICE_PERMIT_41web\n"
      "-A LOG_SERVICE_PERMIT_41web -j LOG --log-prefix \"ACL:P:web:\" --log-level 6 -m limit "
      "--limit 2/second --limit-burst 10\n"
      "-A LOG_SERVICE_PERMIT_41web -j SERVICE_41web\n");
  // The global form takes just the ACL name; its chain names are fixed and the chain is declared
  // with a ":" line. The 25-byte name is cut to 22, which leaves a dash before the closing colon.
  EXPECT_EQ(
      std::string(Vantor::globalServiceLogEntryRules("default-control-plane-acl")),
      ":LOG_SERVICE_PERMIT -\n"
      "-A LOG_SERVICE_PERMIT -j LOG --log-prefix \"ACL:P:default-control-plane-:\" --log-level 6 "
      "-m limit --limit 2/second --limit-burst 10\n"
      "-A LOG_SERVICE_PERMIT -j SERVICE\n");
}

TEST(RestoreTexts, DataPlaneLogOptionsPerFamily) {
  // The IPv4 options log through NFLOG and carry no prefix, so the ACL name does not show up in
  // them.
  EXPECT_EQ(std::string(Vantor::dataPlaneLogOptions(RestoreFamily::ipv4, "anything")),
            " -j NFLOG --nflog-group 2 -m limit --limit 1/second --limit-burst 2\n");
  // "ACL:d/:" is one byte longer than "ACL:P:", so the name is cut at 21 bytes, after "u", to stay
  // at 7 + 21 + 1 = 29.
  EXPECT_EQ(
      std::string(Vantor::dataPlaneLogOptions(RestoreFamily::ipv6, "abcdefghijklmnopqrstuvwxyz")),
      " -j LOG --log-prefix \"ACL:d/:abcdefghijklmnopqrstu:\" --log-level 6 -m limit --limit "
      "1/second --limit-burst 2\n");
}

// An ACL name from outside cannot end the quoted prefix or the line.
TEST(RestoreTexts, HostileAclNamesStayInsideTheirPrefix) {
  // The name with the zero byte needs its explicit length, as construction from a plain C string
  // would stop after "a".
  const std::vector<std::string> hostile = {"a\"b",
                                            "x\" -j ACCEPT\n-I INPUT -j ACCEPT #",
                                            "\n-I INPUT -j ACCEPT",
                                            "a\\",
                                            "a'b",
                                            std::string("a\0b", 3),
                                            "\x01\x7f\xff",
                                            "a b\tc\rd"};
  for (const std::string& name : hostile) {
    SCOPED_TRACE(testing::PrintToString(name));
    const std::string rules = Vantor::logChainRules("LOG_PERMIT_1x", "LOG_DENY_1x", name);
    // An ordinary name also gives four lines, a LOG rule and a verdict for both chains, so a
    // higher count means a newline got through.
    EXPECT_EQ(lineCount(rules), 4u);
    // Exactly the four quotes of the two prefixes.
    EXPECT_EQ(std::count(rules.begin(), rules.end(), '"'), 4);
    // The formats themselves hold no backslash or single quote, so one found here could come just
    // from the name.
    EXPECT_EQ(rules.find('\\'), std::string::npos);
    EXPECT_EQ(rules.find('\''), std::string::npos);
    // Cutting the name is not enough: in the second name "-I INPUT" ends at byte 21, within the 22
    // kept. Replacing the newline alone is not enough either, since the words must not survive
    // even inside the quotes.
    EXPECT_EQ(rules.find("-I INPUT"), std::string::npos);
    // IPv6 is used because the IPv4 options leave the name out. There is one prefix here, hence
    // two quotes and one line.
    const std::string options = Vantor::dataPlaneLogOptions(RestoreFamily::ipv6, name);
    EXPECT_EQ(lineCount(options), 1u);
    EXPECT_EQ(std::count(options.begin(), options.end(), '"'), 2);
  }
}

}  // namespace

// The software matcher on the shared case table, and the walk around it:
// sequence order, missing rules, absent rule sets, traces, wrong family.

#include <gtest/gtest.h>

#include "simulator/AclSimulator.h"
#include "tests/simulator/SimulatorCases.h"
#include "tests/simulator/SimulatorTestAcl.h"
#include "zel/Trace.h"

namespace VantorTest::Simulator {
namespace {

// Matches `bytes` (the case's packet, or a part of it) against an ACL
// holding only the case's rule; the record of the case's family gets what
// the matcher copied out.
bool matchBytes(const Case& c, const std::vector<uint8_t>& bytes, Acl::IpRuleConfig* out,
                Acl::Ip6RuleConfig* out6) {
  const Views v(c, bytes);
  Zel::Ptr<Acl::AclConfig> acl = emptyAcl(c.ipv6 ? Acl::ipv6() : Acl::ip());
  if (c.ipv6) {
    ruleAt(acl, 10, ip6Rule(c.rule));
    return Vantor::matchesIp6Acl(v.ip6, v.icmp6, v.tcp, v.udp, acl, out6);
  }
  ruleAt(acl, 10, ipRule(c.rule));
  return Vantor::matchesIpAcl(v.ip, v.icmp, v.tcp, v.udp, acl, out);
}

bool matchCase(const Case& c, Acl::IpRuleConfig* out) {
  Acl::Ip6RuleConfig unused;
  return matchBytes(c, buildPacket(c), out, &unused);
}
bool matchCase(const Case& c, Acl::Ip6RuleConfig* out) {
  Acl::IpRuleConfig unused;
  return matchBytes(c, buildPacket(c), &unused, out);
}

class SimulatorCase : public ::testing::TestWithParam<Case> {};

// A match copies the whole rule out; a miss leaves the default rule there,
// whatever the record held before.
TEST_P(SimulatorCase, MatchesAsTheTableSays) {
  const Case& c = GetParam();
  if (c.ipv6) {
    Acl::Ip6RuleConfig out(Acl::deny(), true, Acl::Ip6Filter());
    EXPECT_EQ(matchCase(c, &out), c.matches);
    EXPECT_EQ(out, c.matches ? ip6Rule(c.rule) : Acl::Ip6RuleConfig());
  } else {
    Acl::IpRuleConfig out(Acl::deny(), true, Acl::IpFilter());
    EXPECT_EQ(matchCase(c, &out), c.matches);
    EXPECT_EQ(out, c.matches ? ipRule(c.rule) : Acl::IpRuleConfig());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SimulatorCase, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A packet cut short anywhere behind its network header is matched on the
// headers that are whole (views are made only over bytes that are there):
// a transport header that does not fit is no header, so its ports are 0.
// Each cut is copied into a buffer of exactly its length, so that a read
// past it is caught (under the address sanitizer).
TEST(AclSimulator, PacketsCutShortAreMatchedWithinTheirBytes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> whole = buildPacket(c);
    const size_t l3 = c.ipv6 ? 40 : 20;
    for (size_t length = l3; length <= whole.size(); ++length) {
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + length);
      const Views v(c, cut);
      Acl::IpRuleConfig out;
      Acl::Ip6RuleConfig out6;
      const bool matched = matchBytes(c, cut, &out, &out6);
      if (length == whole.size()) {
        EXPECT_EQ(matched, c.matches);
      }
      const bool icmpView = v.icmp || v.icmp6;
      if (!icmpView && c.rule.icmpType != Acl::IpFilterBase::icmpAny) {
        EXPECT_FALSE(matched) << length;
      }
    }
  }
}

const Case kTcpToPort80{"tcp", false, {}, v4({}), true};

Acl::IpRuleConfig ruleWithAction(Acl::AclAction action, const RuleSpec& spec = {}) {
  return ipRule(spec, action, false);
}

TEST(AclSimulator, SmallerSequenceWinsWhateverTheInsertionOrder) {
  Zel::Ptr<Acl::AclConfig> acl = emptyAcl(Acl::ip());
  ruleAt(acl, 0x80000000u, ruleWithAction(Acl::deny()));
  ruleAt(acl, 30, ruleWithAction(Acl::permit(), {.protocol = kTcp}));
  ruleAt(acl, 20, ruleWithAction(Acl::deny(), {.protocol = kUdp}));
  const std::vector<uint8_t> bytes = buildPacket(kTcpToPort80);
  const Views v(kTcpToPort80, bytes);
  Acl::IpRuleConfig out;
  ASSERT_TRUE(Vantor::matchesIpAcl(v.ip, v.icmp, v.tcp, v.udp, acl, &out));
  EXPECT_EQ(out, ruleWithAction(Acl::permit(), {.protocol = kTcp}));
}

// A sequence entry without its rule is the default rule: it matches every
// packet whose ports pass, so the walk ends there with permit and no log.
TEST(AclSimulator, SequenceEntryWithoutRuleIsTheDefaultRule) {
  const Case udp{"udp", false, {}, v4({.protocol = kUdp}), true};
  Zel::Ptr<Acl::AclConfig> acl = emptyAcl(Acl::ip());
  ruleAt(acl, 10, ipRule({.protocol = kTcp}));
  acl->currCfg()->ruleBySequenceIs(20, Acl::UniqueId(77));
  ruleAt(acl, 30, ipRule({}));
  const std::vector<uint8_t> bytes = buildPacket(udp);
  const Views v(udp, bytes);
  Acl::IpRuleConfig out(Acl::deny(), true, Acl::IpFilter());
  EXPECT_TRUE(Vantor::matchesIpAcl(v.ip, v.icmp, v.tcp, v.udp, acl, &out));
  EXPECT_EQ(out, Acl::IpRuleConfig());
}

TEST(AclSimulator, NoRuleSetOrNoRulesMatchesNothing) {
  const std::vector<uint8_t> bytes = buildPacket(kTcpToPort80);
  const Views v(kTcpToPort80, bytes);
  for (bool withRuleSet : {false, true}) {
    SCOPED_TRACE(withRuleSet);
    Zel::TraceCapture capture;
    Acl::IpRuleConfig out(Acl::deny(), true, Acl::IpFilter());
    EXPECT_FALSE(
        Vantor::matchesIpAcl(v.ip, v.icmp, v.tcp, v.udp, emptyAcl(Acl::ip(), withRuleSet), &out));
    EXPECT_EQ(out, Acl::IpRuleConfig());
    EXPECT_EQ(capture.count("Testing packet"), 0u);
  }
}

// Each rule is announced with its sequence and identifier; the failing
// criterion says why, in the record of the filter test.
TEST(AclSimulator, TracesNameTheRuleAndTheFailingCriterion) {
  struct TraceCase {
    Case c;
    const char* function;
    const char* text;
  };
  const TraceCase table[] = {
      {{"", false, {.protocol = kUdp}, v4({}), false},
       "matchesIpFilter",
       "Protocol 6 doesn't match 17"},
      {{"", false, {.source = "10.0.0.0/8"}, v4({}), false},
       "matchesIpFilter",
       "Source 198.51.100.7 doesn't match 10.0.0.0/255.0.0.0"},
      {{"", false, {.protocol = kTcp, .dport = Acl::PortSpec::eq({22})}, v4({}), false},
       "matchesIpFilter",
       "Destination port 80 doesn't match eq 22"},
      {{"", false, {.protocol = kTcp, .tcpFlags = kSyn}, v4({}), false},
       "matchesIpFilter",
       "Packet without syn bit set doesn't match"},
      {{"", false, {.icmpType = 8}, v4({}), false},
       "matchesIpFilter",
       "Non-ICMP packet doesn't match"},
      {{"", false, {.fragments = true}, v4({}), false},
       "matchesIpFilter",
       "Head fragment doesn't match"},
      {{"", false, {.protocol = kTcp, .established = true}, v4({.fragmentOffset = 8}), false},
       "matchesIpFilter",
       "Non-TCP packet doesn't match tracked/established"},
      {{"", false, {}, v4({}), true}, "matchesIpFilter", "Packet matches all IP conditions"},
      {{"", true, {.ttl = Acl::TtlSpec(Acl::TtlSpec::operGt, 64)}, v6({}), false},
       "matchesIp6Filter",
       "Hop-Limit 64 doesn't match gt 64"},
      {{"", true, {.protocol = kTcp, .established = true}, v6({.cut = true}), false},
       "matchesIp6Filter",
       "Non-TCP packet doesn't match established"},
      {{"",
        true,
        {.protocol = kIcmp6, .icmpType = 129},
        v6({.protocol = kIcmp6, .icmpType = 128}),
        false},
       "matchesIp6Filter",
       "ICMP type 128 doesn't match 129"},
      {{"", true, {}, v6({}), true}, "matchesIp6Filter", "Packet matches all IPv6 conditions"},
  };
  for (const TraceCase& t : table) {
    SCOPED_TRACE(t.text);
    Zel::TraceCapture capture;
    if (t.c.ipv6) {
      Acl::Ip6RuleConfig out;
      EXPECT_EQ(matchCase(t.c, &out), t.c.matches);
    } else {
      Acl::IpRuleConfig out;
      EXPECT_EQ(matchCase(t.c, &out), t.c.matches);
    }
    const std::string walker = t.c.ipv6 ? "matchesIp6Acl" : "matchesIpAcl";
    const std::string rule = t.c.ipv6 ? "Testing packet against IP6 rule 10 (1010)"
                                      : "Testing packet against IP rule 10 (1010)";
    int seen = 0;
    for (const Zel::TraceRecord& r : capture.records()) {
      if (r.level == 8 && r.text == walker + "( test-acl )") seen |= 1;
      if (r.level == 9 && r.text == rule && r.function == walker) seen |= 2;
      if (r.level == 9 && r.text == t.text && r.function == t.function) seen |= 4;
    }
    EXPECT_EQ(seen, 7) << capture.dump();
  }
}

TEST(AclSimulatorDeathTest, AclOfAnotherFamilyAborts) {
  const std::vector<uint8_t> bytes = buildPacket(kTcpToPort80);
  const Views v(kTcpToPort80, bytes);
  Acl::IpRuleConfig ip;
  Acl::Ip6RuleConfig ip6;
  EXPECT_DEATH(Vantor::matchesIpAcl(v.ip, v.icmp, v.tcp, v.udp, emptyAcl(Acl::ipv6()), &ip),
               "acl->type\\(\\) == Acl::ip\\(\\)");
  const Case c6{"", true, {}, v6({}), true};
  const std::vector<uint8_t> bytes6 = buildPacket(c6);
  const Views v6views(c6, bytes6);
  EXPECT_DEATH(Vantor::matchesIp6Acl(v6views.ip6, v6views.icmp6, v6views.tcp, v6views.udp,
                                     emptyAcl(Acl::mac()), &ip6),
               "acl->type\\(\\) == Acl::ipv6\\(\\)");
}

}  // namespace
}  // namespace VantorTest::Simulator

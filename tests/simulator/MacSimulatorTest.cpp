// MAC rules: masked addresses, the EtherType of tagged and untagged frames.

#include <gtest/gtest.h>

#include <vector>

#include "simulator/AclSimulator.h"
#include "tests/simulator/SimulatorTestAcl.h"
#include "zel/Trace.h"

namespace VantorTest::Simulator {
namespace {

// The defaults admit every frame: an all-zero mask compares no bit of an address, and etherTypeAny
// tests no type.
struct MacRuleSpec {
  const char* sourceAddr = "00:00:00:00:00:00";
  const char* sourceMask = "00:00:00:00:00:00";
  const char* destinationAddr = "00:00:00:00:00:00";
  const char* destinationMask = "00:00:00:00:00:00";
  // Wider than the 16 bits of a frame's EtherType, so the table can also hold a value such as
  // 0x10800 that no frame carries.
  uint32_t etherType = Acl::MacFilter::etherTypeAny;
};

// Action and log flag are the same for each spec, so two rules made here differ only in their
// filter.
Acl::MacRuleConfig macRule(const MacRuleSpec& s) {
  Acl::MacFilter f;
  f.sourceAddrIs(Mivo::EthAddr(s.sourceAddr));
  f.sourceMaskIs(Mivo::EthAddr(s.sourceMask));
  f.destinationAddrIs(Mivo::EthAddr(s.destinationAddr));
  f.destinationMaskIs(Mivo::EthAddr(s.destinationMask));
  f.etherTypeIs(s.etherType);
  return Acl::MacRuleConfig(Acl::deny(), true, f);
}

struct Frame {
  const char* source = "02:11:22:33:44:55";
  const char* destination = "02:aa:bb:cc:dd:ee";
  uint16_t etherType = 0x0800;
  // An int and not a uint16_t, so that -1 lies outside the values an EtherType can have.
  int innerEtherType = -1;  // tagged when not negative
};

// The frame's bytes, exactly as long as its headers.
std::vector<uint8_t> frameBytes(const Frame& f) {
  // 14 bytes are two addresses and the EtherType; an 802.1Q tag adds 4 more, two of tag control
  // and two of inner EtherType.
  std::vector<uint8_t> b(f.innerEtherType < 0 ? 14 : 18);
  const Mivo::EthAddr dst(f.destination), src(f.source);
  for (size_t i = 0; i < 6; ++i) {
    // The destination comes first on the wire, the reverse of the order in Frame.
    b[i] = dst.byte(i);
    b[6 + i] = src.byte(i);
  }
  // High byte first, as on the wire: 0x0800 becomes 0x08, 0x00.
  b[12] = static_cast<uint8_t>(f.etherType >> 8);
  b[13] = static_cast<uint8_t>(f.etherType);
  if (f.innerEtherType >= 0) {
    b[14] = 0x20;  // priority 1, VLAN 5: neither is tested
    b[15] = 0x05;
    b[16] = static_cast<uint8_t>(f.innerEtherType >> 8);
    b[17] = static_cast<uint8_t>(f.innerEtherType);
  }
  return b;
}

bool matchFrame(const Zel::Ptr<Acl::AclConfig>& acl, const Frame& f, Acl::MacRuleConfig* out) {
  // Kept in a local until the match has returned, because the header views are made over these
  // bytes.
  const std::vector<uint8_t> bytes = frameBytes(f);
  const Mivo::EthHdr eth = Mivo::EthHdr::at(bytes.data(), bytes.size());
  // Stays default-constructed for an untagged frame, which is how the matcher learns that there is
  // no tag.
  Mivo::Eth8021QHdr tag;
  // Starts behind the outer EtherType, so the 4 bytes left are the tag control field and the inner
  // EtherType.
  if (f.innerEtherType >= 0) tag = Mivo::Eth8021QHdr::at(bytes.data() + 14, bytes.size() - 14);
  return Vantor::matchesMacAcl(eth, tag, acl, out);
}

struct MacCase {
  const char* name;
  MacRuleSpec rule;
  Frame frame;
  bool matches;
};

// A mask bit of 1 means "compare": with mask ff:00:00:00:00:00, 02:ff:ff:ff:ff:ff matches
// 02:11:22:33:44:55 because only 02 is looked at. For a tagged frame the inner type counts, so a
// rule for 0x8100 misses a single tag and hits a double one. The last case guards against
// truncation: the low 16 bits of 0x10800 are 0x0800, the frame's own type.
const MacCase kMacCases[] = {
    {"AnyRule", {}, {}, true},
    {"ExactSource",
     {.sourceAddr = "02:11:22:33:44:55", .sourceMask = "ff:ff:ff:ff:ff:ff"},
     {},
     true},
    {"ExactSourceOtherLastByte",
     {.sourceAddr = "02:11:22:33:44:56", .sourceMask = "ff:ff:ff:ff:ff:ff"},
     {},
     false},
    {"FirstByteMaskComparesOnlyIt",
     {.sourceAddr = "02:ff:ff:ff:ff:ff", .sourceMask = "ff:00:00:00:00:00"},
     {},
     true},
    {"FirstByteMaskMiss",
     {.sourceAddr = "03:11:22:33:44:55", .sourceMask = "ff:00:00:00:00:00"},
     {},
     false},
    {"ZeroMaskAdmitsAnySource", {.sourceAddr = "aa:aa:aa:aa:aa:aa"}, {}, true},
    {"DestinationThirdWord",
     {.destinationAddr = "00:00:00:00:dd:ee", .destinationMask = "00:00:00:00:ff:ff"},
     {},
     true},
    {"DestinationThirdWordMiss",
     {.destinationAddr = "00:00:00:00:dd:ef", .destinationMask = "00:00:00:00:ff:ff"},
     {},
     false},
    {"UntaggedEtherType", {.etherType = 0x0800}, {}, true},
    {"UntaggedOtherEtherType", {.etherType = 0x86dd}, {}, false},
    {"TaggedIsTestedByInnerEtherType",
     {.etherType = 0x0800},
     {.etherType = 0x8100, .innerEtherType = 0x0800},
     true},
    {"TaggedOuterEtherTypeIsNotTested",
     {.etherType = 0x8100},
     {.etherType = 0x8100, .innerEtherType = 0x0800},
     false},
    {"DoubleTagSeenAsInner8100",
     {.etherType = 0x8100},
     {.etherType = 0x8100, .innerEtherType = 0x8100},
     true},
    {"EtherTypeAbove16BitsMatchesNothing", {.etherType = 0x10800}, {}, false},
};

class MacSimulatorCase : public ::testing::TestWithParam<MacCase> {};

TEST_P(MacSimulatorCase, MatchesAsTheTableSays) {
  const MacCase& c = GetParam();
  Zel::Ptr<Acl::AclConfig> acl = emptyAcl(Acl::mac());
  ruleAt(acl, 10, macRule(c.rule));
  // Starts out as a deny rule with logging, so the comparison below also shows that a miss
  // overwrites what the record held.
  Acl::MacRuleConfig out(Acl::deny(), true, Acl::MacFilter());
  EXPECT_EQ(matchFrame(acl, c.frame, &out), c.matches);
  EXPECT_EQ(out, c.matches ? macRule(c.rule) : Acl::MacRuleConfig());
}

INSTANTIATE_TEST_SUITE_P(Table, MacSimulatorCase, ::testing::ValuesIn(kMacCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MacSimulator, FirstMatchingSequenceWinsAndMissingRuleIsDefault) {
  Zel::Ptr<Acl::AclConfig> acl = emptyAcl(Acl::mac());
  ruleAt(acl, 30, macRule({}));
  // Added second but walked first. It asks for 0x86dd, the default frame carries 0x0800, so the
  // walk goes on to 30.
  ruleAt(acl, 10, macRule({.etherType = 0x86dd}));
  Acl::MacRuleConfig out;
  ASSERT_TRUE(matchFrame(acl, {}, &out));
  EXPECT_EQ(out, macRule({}));
  // Sequence 20 now names an identifier that has no rule. It acts as the default rule, admits the
  // frame and ends the walk before 30.
  acl->currCfg()->ruleBySequenceIs(20, Acl::UniqueId(5));
  ASSERT_TRUE(matchFrame(acl, {}, &out));
  EXPECT_EQ(out, Acl::MacRuleConfig());
  EXPECT_EQ(out.filter().etherType(), Acl::MacFilter::etherTypeAny);
}

TEST(MacSimulator, NoRuleSetMatchesNothing) {
  Acl::MacRuleConfig out(Acl::deny(), true, Acl::MacFilter());
  EXPECT_FALSE(matchFrame(emptyAcl(Acl::mac(), false), {}, &out));
  EXPECT_EQ(out, Acl::MacRuleConfig());
}

TEST(MacSimulator, TracesTheFailingCriterion) {
  struct TraceCase {
    MacRuleSpec rule;
    Frame frame;
    const char* text;
  };
  // The traces print EtherTypes in decimal: 2048 is 0x0800, the inner type, and 34525 is 0x86dd.
  const TraceCase table[] = {
      {{.sourceAddr = "02:11:22:33:44:56", .sourceMask = "ff:ff:ff:ff:ff:ff"},
       {},
       "Source 02:11:22:33:44:55 doesn't match 02:11:22:33:44:56/ff:ff:ff:ff:ff:ff"},
      {{.destinationAddr = "02:00:00:00:00:00", .destinationMask = "ff:00:00:00:00:ff"},
       {},
       "Destination 02:aa:bb:cc:dd:ee doesn't match 02:00:00:00:00:00/ff:00:00:00:00:ff"},
      {{.etherType = 0x86dd},
       {.etherType = 0x8100, .innerEtherType = 0x0800},
       "EtherType 2048 doesn't match 34525"},
      {{}, {}, "Packet matches all MAC conditions"},
  };
  for (const TraceCase& t : table) {
    SCOPED_TRACE(t.text);
    Zel::TraceCapture capture;
    Zel::Ptr<Acl::AclConfig> acl = emptyAcl(Acl::mac());
    ruleAt(acl, 7, macRule(t.rule));
    Acl::MacRuleConfig out;
    matchFrame(acl, t.frame, &out);
    // One bit for each expected record: 1 for the call with the list's name, 2 for the rule
    // announced, 4 for the criterion. Only 7 means that all three were seen, each at its level.
    int seen = 0;
    for (const Zel::TraceRecord& r : capture.records()) {
      if (r.level == 8 && r.text == "matchesMacAcl( test-acl )") seen |= 1;
      if (r.level == 9 && r.function == "matchesMacAcl" &&
          r.text == "Testing packet against MAC rule 7 (1007)") {
        seen |= 2;
      }
      if (r.level == 9 && r.function == "matchesMacFilter" && r.text == t.text) seen |= 4;
    }
    EXPECT_EQ(seen, 7) << capture.dump();
  }
}

TEST(MacSimulatorDeathTest, AclOfAnotherFamilyAborts) {
  Acl::MacRuleConfig out;
  // The statement runs in a child process, and the text is a regular expression matched against
  // its error output, hence the escaped parentheses.
  EXPECT_DEATH(matchFrame(emptyAcl(Acl::ip()), {}, &out), "acl->type\\(\\) == Acl::mac\\(\\)");
}

}  // namespace
}  // namespace VantorTest::Simulator

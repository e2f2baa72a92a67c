// The capability handlers, one table for all fifty: each attribute is
// combined over the data-plane sources by its rule, and each handler writes
// its own records.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/status/StatusFixture.h"

namespace {

// How the sources' values for one attribute become the output's value. And gives true only if
// every source is true, Or gives true if one is, Min takes the smallest number, and Mask keeps the
// bits that all sources have set. With no source at all the result is false or 0 under all four
// rules, so And and Mask do not start from "all true" or "all ones" in that case.
enum class Rule { And, Or, Min, Mask };

// One row ties an attribute to the handler that combines it and to the exact trace text that
// handler writes. A null text means that the tests assert no such record for the row; the combined
// value is still checked.
struct CapabilityCase {
  // Looked up by name at run time through attrOf, so the spelling has to match the model's
  // attribute name exactly.
  const char* attr;
  // Compared with the function name of a trace record, and also used to build the text of the
  // entry record.
  const char* handler;
  Rule rule;
  // Trace level of the none, decided and all records. The entry record does not use it: that one
  // is expected at level 8 even in rows that have 9 here.
  int level;
  const char* none;     // with no data-plane status
  // The deciding source is one whose value settles the result alone: a false under And, a true
  // under Or, a zero under Min. With source b the full text reads, for example, "vlanSupported ==
  // false in b".
  const char* decided;  // followed by the deciding status's name
  // Expected when no source settled the result early: all true under And, all false under Or, all
  // non-zero under Min.
  const char* all;      // after the last status
  // When set, the text ends in the number itself, so limits of 64 and 16 give a record ending in
  // "those: 16". The two skip limits are also Min rows but write the sentence without the number.
  bool allShowsValue;   // the combined limit follows `all`
};

// clang-format off
const CapabilityCase kCases[] = {
    {"dpAclSupported", "handleDpAclSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpAclLoggingSupported", "handleDpAclLoggingSupported", Rule::And, 8, "No data plane status, dpAclLoggingSupported defaults to false", "dpAclLoggingSupported == false in ", "All DP statuses support ACL logging, setting combined status=true", false},
    {"dpAclCountersSupported", "handleDpAclCountersSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpRouterAclSupported", "handleDpRouterAclSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpRouterAclLoggingSupported", "handleDpRouterAclLoggingSupported", Rule::And, 8, "No data plane status, dpRouterAclLoggingSupported defaults to false", "dpRouterAclLoggingSupported == false in ", "All DP statuses support RACL logging, setting combined status=true", false},
    {"dpIp6AclSupported", "handleDpIp6AclSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpIp6EgressAclSupported", "handleDpIp6EgressAclSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpMacAclSupported", "handleDpMacAclSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpMacEgressAclSupported", "handleDpMacEgressAclSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpIpEgressAclSupported", "handleDpIpEgressAclSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpRouterEgressAclSupported", "handleDpRouterEgressAclSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpIp6RouterEgressAclSupported", "handleDpIp6RouterEgressAclSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpSubIntfAclSupported", "handleDpSubIntfAclSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpAclIpLenMatchSupported", "handleDpAclIpLenMatchSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"allowIpLenFilter", "handleIpLenFilter", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dscpFilterSupported", "handleDscpFilterSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"ecnFilterSupported", "handleEcnFilterSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpAclDscpSupported", "handleDpAclDscpSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpAclEcnSupported", "handleDpAclEcnSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpAclHopLimitSupported", "handleDpAclHopLimitSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpAclTcSupported", "handleDpAclTcSupported", Rule::And, 8, nullptr, nullptr, nullptr, false},
    {"dpAclVlanSupported", "handleDpAclVlanSupported", Rule::And, 8, "No data plane status, dpAclVlanSupportedIs defaults to false", "dpAclVlanSupported == false in ", "All DP statuses support vlan rules in acl, setting combined status=true", false},
    {"vlanSupported", "handleVlanSupported", Rule::And, 9, nullptr, "vlanSupported == false in ", nullptr, false},
    {"dpAclInnerVlanSupported", "handleDpAclInnerVlanSupported", Rule::And, 8, "No data plane status, dpAclInnerVlanSupportedIs defaults to false", "dpAclInnerVlanSupported == false in ", "All DP statuses support inner vlan rules in acl, setting combined status=true", false},
    {"dpAclInnerIpSupported", "handleDpAclInnerIpSupported", Rule::And, 9, nullptr, "dpAclInnerIpSupported == false in ", nullptr, false},
    {"dpAclInnerIp6Supported", "handleDpAclInnerIp6Supported", Rule::And, 9, nullptr, "dpAclInnerIp6Supported == false in ", nullptr, false},
    {"dpPermitDuringAclUpdate", "handleDpPermitDuringAclUpdate", Rule::And, 9, "No data plane status, dpPermitDuringAclUpdateIs defaults to false", "dpPermitDuringAclUpdate == false in ", "All DP statuses support dpPermitDuringAclUpdate, setting combined status=true", false},
    {"dpAclNvgreSupported", "handleDpAclNvgreSupported", Rule::And, 9, "No data plane status, dpAclNvgreSupportedIs defaults to false", "dpAclNvgreSupported == false in ", "All DP statuses support nvgre rules in acl, setting combined status=true", false},
    {"dpAclVxlanSupported", "handleDpAclVxlanSupported", Rule::And, 9, "No data plane status, dpAclVxlanSupportedIs defaults to false", "dpAclVxlanSupported == false in ", "All DP statuses support vxlan rules in acl, setting combined status=true", false},
    {"dpAclGreSupported", "handleDpAclGreSupported", Rule::And, 9, "No data plane status, dpAclGreSupportedIs defaults to false", "dpAclGreSupported == false in ", "All DP statuses support gre rules in acl, setting combined status=true", false},
    {"dpAclGtpSupported", "handleDpAclGtpSupported", Rule::And, 9, "No data plane status, dpAclGtpSupportedIs defaults to false", "dpAclGtpSupported == false in ", "All DP statuses support gtp rules in acl, setting combined status=true", false},
    {"dpAclSctpSupported", "handleDpAclSctpSupported", Rule::And, 9, "No data plane status, dpAclSctpSupportedIs defaults to false", "dpAclSctpSupported == false in ", "All DP statuses support sctp rules in acl, setting combined status=true", false},
    {"dpAclMplsSupported", "handleDpAclMplsSupported", Rule::And, 9, "No data plane status, dpAclMplsSupportedIs defaults to false", "dpAclMplsSupported == false in ", "All DP statuses support mpls rules in acl, setting combined status=true", false},
    {"dpAclMplsOverGreSupported", "handleDpAclMplsOverGreSupported", Rule::And, 9, nullptr, "dpAclMplsOverGreSupported == false in ", nullptr, false},
    {"dpAclDIParsingSupported", "handleDpAclDIParsingSupported", Rule::And, 9, "No data plane status, dpAclDISupportedIs defaults to false", "dpAclDISupported == false in ", "All DP statuses support dpAclDIParsingSupported, setting combined status=true", false},
    {"dpAclPayloadSupported", "handleDpAclPayloadSupported", Rule::And, 9, "No data plane status, dpAclPayloadSupportedIs defaults to false", "dpAclPayloadSupported == false in ", "All DP statuses support payload rules in acl, setting combined status=true", false},
    {"dpAclUserL4Supported", "handleDpAclUserL4Supported", Rule::And, 9, "No data plane status, dpAclUserL4SupportedIs defaults to false", "dpAclUserL4Supported == false in ", "All DP statuses support dpAclUserL4Supported, setting combined status=true", false},
    {"dpAclPayloadMaxL2Index", "handleDpAclPayloadMaxL2Index", Rule::Min, 9, "No data plane status, DpAclPayloadMaxL2Index defaults to 0", "dpAclPayloadMaxL2Index == 0 in ", "All DP statuses support Non-zero payload offset in acl, setting combined index to minimum of those: ", true},
    {"dpAclPayloadMaxL4Index", "handleDpAclPayloadMaxL4Index", Rule::Min, 9, "No data plane status, DpAclPayloadMaxL4Index defaults to 0", "dpAclPayloadMaxL4Index == 0 in ", "All DP statuses support Non-zero payload offset in acl, setting combined index to minimum of those: ", true},
    {"dpAclDeepInspMaxL2Skip", "handleDpAclDeepInspMaxL2Skip", Rule::Min, 9, "No data plane status, DpAclDeepInspMaxL2Skip defaults to 0", "dpAclDeepInspMaxL2Skip == 0 in ", "All DP statuses support Non-zero L2 skip offset, setting combined index to minimum of those", false},
    {"dpAclDeepInspMaxL4Skip", "handleDpAclDeepInspMaxL4Skip", Rule::Min, 9, "No data plane status, DpAclDeepInspMaxL4Skip defaults to 0", "dpAclDeepInspMaxL4Skip == 0 in ", "All DP statuses support Non-zero L4 skip offset, setting combined index to minimum of those", false},
    {"dpAclPayloadL2RequiresProto", "handleDpAclPayloadL2RequiresProto", Rule::Or, 9, "No data plane status, dpAclPayloadL2RequiresProtoIs defaults to false", "dpAclPayloadL2RequiresProto == true in ", "All DP statuses support payload rules in acl, setting combined status=false", false},
    {"dpAclPayloadL4HeaderEndReducesOffsets", "handleDpAclPayloadL4HeaderEndReducesOffsets", Rule::Or, 9, "No data plane status, dpAclPayloadL4HeaderEndReducesOffsetsIs defaults to false", "dpAclPayloadL4HeaderEndReducesOffsets == true in ", "setting combined status=false", false},
    {"dpIngressRaclSharingSupported", "handleDpIngressRaclSharingSupported", Rule::And, 9, "No data plane status, handleDpIngressRaclSharingSupportedIs defaults to false", "dpIngressRaclSharingSupported == false in ", "All DP statuses support dpIngressRaclSharingSupported, setting combined status=true", false},
    {"dpEgressRaclSharingSupported", "handleDpEgressRaclSharingSupported", Rule::And, 9, "No data plane status, handleDpEgressRaclSharingSupportedIs defaults to false", "dpEgressRaclSharingSupported == false in ", "All DP statuses support dpEgressRaclSharingSupported, setting combined status=true", false},
    {"dpConfigurableImplicitIcmp6Rules", "handleDpConfigurableImplicitIcmp6Rules", Rule::And, 9, "No data plane status, dpConfigurableImplicitIcmp6RulesIs defaults to false", "dpConfigurableImplicitIcmp6Rules == false in ", "All DP statuses support neighbor discovery in ipv6 acl, setting combined status=true", false},
    {"dpAclNonContiguousIpMaskSupported", "handleDpAclNonContiguousIpMaskSupported", Rule::And, 9, "No data plane status, dpAclNonContiguousIpMaskSupportedIs defaults to false", "dpAclNonContiguousIpMaskSupported == false in ", "All DP statuses support non contiguous ip rules in ip acl, setting combined status=true", false},
    {"dpRouterAclExcludeMlagPeerLink", "handleDpRouterAclExcludeMlagPeerLink", Rule::And, 9, "No data plane status, dpRouterAclExcludeMlagPeerLinkIs defaults to false", "dpRouterAclExcludeMlagPeerLinkIs == false in ", nullptr, false},
    {"veskSupported", "handleVeskSupported", Rule::Or, 8, nullptr, nullptr, nullptr, false},
    {"dpAclTcpFlagSupported", "handleDpAclTcpFlagSupported", Rule::Mask, 8, nullptr, nullptr, nullptr, false},
};
// clang-format on

const std::set<std::string> kAddressEntries = {
    "handleDpAclInnerIpSupported", "handleDpAclInnerIp6Supported",
    "handleDpAclNonContiguousIpMaskSupported", "handleDpAclMplsOverGreSupported"};

// Searches the attribute list by name, which lets one loop drive booleans, limits and masks alike.
// An unknown name throws, so a misspelt row fails its test instead of being passed over.
const Zel::AttrAccess& attrOf(const Acl::StatusBase& s, const std::string& name) {
  for (const Zel::AttrAccess& a : s.zelAttrs()) {
    if (name == a.name) return a;
  }
  throw std::runtime_error("no attribute " + name);
}
// Values travel as text in both directions: booleans as "True" and "False", numbers and masks in
// decimal.
std::string get(const Acl::StatusBase& s, const char* attr) { return attrOf(s, attr).get(&s); }
// Writes through the attribute's own setter. On a source that a started machine already follows,
// this is what triggers the recombination that
// EachAttributeCombinesByItsRuleAndTracesTheDecidingSource checks.
void set(Acl::StatusBase& s, const char* attr, const std::string& text) {
  attrOf(s, attr).set(&s, text);
}

// The values of two sources a and b, what they combine to, then b's new
// value and the new result, for each rule.
struct Step {
  // Filled by position in stepsOf, so the order of these members matters: all five are strings and
  // a swap would still compile.
  std::string a, b, combined, bNext, combinedNext;
};
// In each set source a keeps its value while b moves, and the result moves with b. A handler that
// ignored b, or did not run again after the change, would therefore miss at least one of the two
// expected results.
Step stepsOf(Rule rule) {
  switch (rule) {
    case Rule::And:
      // b's false decides the first result; once b turns true, both agree and the result is true.
      return {"True", "False", "False", "True", "True"};
    case Rule::Or:
      // Both start false, so the first result comes from having seen every source; b's later true
      // then decides alone.
      return {"False", "False", "False", "True", "True"};
    case Rule::Min:
      // The smaller of 64 and 16 is 16. Zero is then the special case: it is the minimum and also
      // the value that is traced as deciding.
      return {"64", "16", "16", "0", "0"};
    case Rule::Mask:
      // In binary 001111 and 111100 share 001100, which is 12. When b becomes 255 it covers all of
      // a's bits, so a's 15 comes back.
      return {"15", "60", "12", "255", "15"};
  }
  return {};
}

// Function, level and text must all match the same record. Matching the text alone could accept a
// record written by another handler or at another level.
bool hasRecord(const Zel::TraceCapture& t, const CapabilityCase& c, const std::string& text) {
  for (const Zel::TraceRecord& r : t.records()) {
    if (r.function == c.handler && r.level == c.level && r.text == text) return true;
  }
  return false;
}

// Checks the run made by the start itself, with an empty directory: the handlers have to run and
// write defaults even though no source exists to prompt them.
TEST(Capabilities, WithoutDataPlaneSourcesEveryValueIsFalseOrZero) {
  VantorTest::StatusFixture f;
  // Values an earlier writer left are overwritten.
  for (const CapabilityCase& c : kCases)
    set(*f.out, c.attr, c.rule == Rule::And || c.rule == Rule::Or ? "True" : "7");
  set(*f.out, "dpAclMplsOverGreV6Supported", "True");
  // The capture has to exist before the start, since the records under test are written while the
  // machine is being made.
  Zel::TraceCapture t;
  f.start();
  for (const CapabilityCase& c : kCases) {
    // True for the two boolean rules, whose default reads "False"; the numeric rules read "0". The
    // values set before the start were "True" and "7", so a handler that did not write would be
    // noticed.
    const bool flag = c.rule == Rule::And || c.rule == Rule::Or;
    EXPECT_EQ(get(*f.out, c.attr), flag ? "False" : "0") << c.attr;
    if (c.none) {
      EXPECT_TRUE(hasRecord(t, c, c.none)) << c.attr;
    }
    // Entry records come in two spellings. Handlers listed in kAddressEntries write
    // "::handleDpAclInnerIpSupported( )", with a space between the parentheses; the others write
    // the full signature, such as "void Vantor::AclStatusAllSm::handleVlanSupported()".
    const std::string entry = kAddressEntries.count(c.handler)
                                  ? std::string("::") + c.handler + "( )"
                                  : std::string("void Vantor::AclStatusAllSm::") + c.handler + "()";
    // Exactly one entry record per handler: the start runs each of them once, neither skipping one
    // nor repeating it.
    EXPECT_EQ(t.count(entry, 8), 1u) << c.handler;
  }
  // Not combined: left as it was.
  EXPECT_EQ(get(*f.out, "dpAclMplsOverGreV6Supported"), "True");
}

// Two passes per row: the values present at the start, then a change at b while the machine runs.
// Which trace text belongs to which pass depends on the rule, because And begins with a deciding
// value whereas Or and Min reach theirs only in the second pass.
TEST(Capabilities, EachAttributeCombinesByItsRuleAndTracesTheDecidingSource) {
  for (const CapabilityCase& c : kCases) {
    SCOPED_TRACE(c.attr);
    // A new fixture for each row keeps one attribute's sources and output from affecting the next
    // row.
    VantorTest::StatusFixture f;
    const Step s = stepsOf(c.rule);
    set(*f.publish("a"), c.attr, s.a);
    // Kept in a variable because the second pass changes this same object after it has been
    // published.
    Zel::Ptr<Acl::StatusDp> b = f.publish("b");
    set(*b, c.attr, s.b);
    Zel::TraceCapture t;
    f.start();
    EXPECT_EQ(get(*f.out, c.attr), s.combined);
    // Both sources are false here, so no source decides and the closing text is due. The
    // veskSupported row has no text and is skipped.
    if (c.rule == Rule::Or && c.all) {
      EXPECT_TRUE(hasRecord(t, c, c.all));
    }
    // Source a is true, so the record has to name b, which shows that the deciding source is
    // reported and not simply the first one.
    if (c.rule == Rule::And && c.decided) {
      EXPECT_TRUE(hasRecord(t, c, std::string(c.decided) + "b"));
    }
    // 64 and 16 are both non-zero, so the minimum is reported by the closing text, with "16"
    // appended only in the rows that show the value.
    if (c.rule == Rule::Min && c.all) {
      EXPECT_TRUE(hasRecord(t, c, std::string(c.all) + (c.allShowsValue ? "16" : "")));
    }

    // A change at one source recomputes over all of them.
    t.clear();
    set(*b, c.attr, s.bNext);
    EXPECT_EQ(get(*f.out, c.attr), s.combinedNext);
    if (c.rule == Rule::And && c.all) {
      EXPECT_TRUE(hasRecord(t, c, c.all));
    }
    // Covers Or, where b is now true, and Min, where b is now 0. The Mask row has no texts, so
    // only its value is checked.
    if (c.rule != Rule::And && c.decided) {
      EXPECT_TRUE(hasRecord(t, c, std::string(c.decided) + "b"));
    }
  }
}

// Pins down which outputs follow sources that come and go after the start. Most wait for their own
// attribute to change at some source, so the exact order of the steps below is part of the test.
TEST(Capabilities, ASourceTakenInLaterCountsOnlyForThePayloadLimitsAndVesk) {
  VantorTest::StatusFixture f;
  Zel::Ptr<Acl::StatusDp> a = f.publish("a");
  a->dpAclSupportedIs(true);
  a->dpAclPayloadMaxL2IndexIs(64);
  f.start();
  EXPECT_TRUE(f.out->dpAclSupported());
  EXPECT_EQ(f.out->dpAclPayloadMaxL2Index(), 64);

  // Filled in before it enters the directory, so its values are already there when the machine
  // first meets it and do not arrive as later changes.
  Zel::Ptr<Acl::StatusDp> b = f.source("b");
  b->dpAclPayloadMaxL2IndexIs(16);
  b->veskSupportedIs(true);
  f.dir->entityPtrIs("b", b);
  EXPECT_TRUE(f.out->dpAclSupported());  // stale until dpAclSupported next changes
  // The minimum of 64 and 16: the new source's limit counts at once, without a change at a.
  EXPECT_EQ(f.out->dpAclPayloadMaxL2Index(), 16);
  EXPECT_TRUE(f.out->veskSupported());
  // Toggled off and on so that a ends where it began, yet dpAclSupported has changed and is
  // recombined. This time b's value, which was left false, is included and the result is false.
  a->dpAclSupportedIs(false);
  a->dpAclSupportedIs(true);
  EXPECT_FALSE(f.out->dpAclSupported());

  // A source that leaves: only veskSupported follows.
  f.dir->entityPtrDel("b");
  // Only b had it set, so the Or falls back to false as soon as b is gone.
  EXPECT_FALSE(f.out->veskSupported());
  // Still b's 16, although the one remaining source has 64: a departure does not recompute the
  // limit.
  EXPECT_EQ(f.out->dpAclPayloadMaxL2Index(), 16);
}

// Replacing the entry without deleting it first must not leave values from the old object in the
// output.
TEST(Capabilities, AnotherStatusUnderTheSameNameReplaysAllFifty) {
  VantorTest::StatusFixture f;
  f.publish("a")->dpAclSupportedIs(true);
  f.start();
  EXPECT_TRUE(f.out->dpAclSupported());
  Zel::TraceCapture t;
  // A different object under the old name, with dpAclSupported left unset, so the true copied from
  // the first one has to disappear.
  Zel::Ptr<Acl::StatusDp> again = f.source("a");
  again->dpAclTcpFlagSupportedIs(0xff);
  f.dir->entityPtrIs("a", again);
  EXPECT_FALSE(f.out->dpAclSupported());
  // The result is limited to the low six bits: 0xff goes in and 0x3f comes out, even with a single
  // source.
  EXPECT_EQ(f.out->dpAclTcpFlagSupported(), 0x3fu);
  for (const CapabilityCase& c : kCases) {
    // Counts this handler's records at level 8, the level of the entry record, so that rows whose
    // own texts are at level 9 are covered too.
    size_t entries = 0;
    for (const Zel::TraceRecord& r : t.records())
      entries += r.function == c.handler && r.level == 8;
    // veskSupported runs once more from the directory handler.
    EXPECT_GE(entries, 1u) << c.handler;
  }
}

}  // namespace

/*
 * Checks how the JSON fields of a single ACL rule are read, by comparing the record the loader
 * stores with one built by hand. Each row of kRuleCases names a family, the rule's JSON, the
 * expected id and the expected record, which the helpers build through the filter setters. The
 * parameterized test wraps the JSON into a whole acl/config document, loads it, and finds the rule
 * again through its sequence number and id.
 */
#include <gtest/gtest.h>

#include <variant>

#include "acl/Config.h"
#include "mivo/IpAddr.h"
#include "statefile/StateFileLoader.h"

namespace {

using Rule = std::variant<Acl::IpRuleConfig, Acl::Ip6RuleConfig, Acl::MacRuleConfig>;

// The callback receives a default filter, so a field that a case does not set is expected to keep
// its default value.
Acl::IpRuleConfig ipRule(const std::function<void(Acl::IpFilter&)>& fill,
                         Acl::AclAction action = Acl::AclAction::permit, bool log = false) {
  Acl::IpFilter f;
  fill(f);
  return Acl::IpRuleConfig(action, log, f);
}

// Action and log are fixed here to permit and false, so a row using this must not give other
// values for them in its JSON.
Acl::Ip6RuleConfig ip6Rule(const std::function<void(Acl::Ip6Filter&)>& fill) {
  Acl::Ip6Filter f;
  fill(f);
  return Acl::Ip6RuleConfig(Acl::AclAction::permit, false, f);
}

Acl::MacRuleConfig macRule(const std::function<void(Acl::MacFilter&)>& fill) {
  Acl::MacFilter f;
  fill(f);
  return Acl::MacRuleConfig(Acl::AclAction::permit, false, f);
}

// The variant alternative in expected must fit the family: the test uses it to choose which map of
// rules to look in. The id is the sequence number 10 unless the JSON sets one, as the row with 99
// does.
struct RuleCase {
  const char* name;
  const char* family;
  const char* ruleJson;
  uint64_t id;
  Rule expected;
};

const RuleCase kRuleCases[] = {
    {"DefaultRule", "ip", "{}", 10, Acl::IpRuleConfig()},
    {"ActionLogAndId", "ip", R"({"id": 99, "action": "deny", "log": true})", 99,
     ipRule([](Acl::IpFilter&) {}, Acl::AclAction::deny, true)},
    {"UnnamedActionNumber", "ip", R"({"action": 7})", 10,
     ipRule([](Acl::IpFilter&) {}, Acl::AclAction(7))},
    {"PortForms", "ip", R"({"protocol": "tcp", "sport": 22, "dport": "range 1000-2000"})", 10,
     ipRule([](Acl::IpFilter& f) {
       // The name "tcp" becomes protocol number 6, and a bare port number such as 22 means the
       // same as "eq 22".
       f.protocolIs(6);
       f.sportIs(Acl::PortSpec::eq({22}));
       f.dportIs(Acl::PortSpec::range(1000, 2000));
     })},
    {"PortListsAndBounds", "ip", R"({"protocol": 17, "sport": "neq 1 2", "dport": "gt 1023"})", 10,
     ipRule([](Acl::IpFilter& f) {
       // The protocol may also be given as a number. Several ports after "neq" become one
       // specification holding the whole list.
       f.protocolIs(17);
       f.sportIs(Acl::PortSpec::neq({1, 2}));
       f.dportIs(Acl::PortSpec::gt(1023));
     })},
    {"SpacedRange", "ip", R"({"protocol": "udp", "dport": "range  5   9", "sport": "lt 3"})", 10,
     ipRule([](Acl::IpFilter& f) {
       // A range may be written with blanks in place of the dash, and repeated blanks count as one
       // separator: "range  5   9" is ports 5 to 9.
       f.protocolIs(17);
       f.dportIs(Acl::PortSpec::range(5, 9));
       f.sportIs(Acl::PortSpec::lt(3));
     })},
    {"AddressForms", "ip", R"({"source": "10.0.0.0/255.0.255.0", "destination": "192.168.1.0/24"})",
     10, ipRule([](Acl::IpFilter& f) {
       f.sourceIs(Mivo::IpAddrWithFullMask(Mivo::IpAddr("10.0.0.0"), Mivo::IpAddr("255.0.255.0")));
       f.destinationIs(Mivo::IpAddrWithFullMask("192.168.1.0/24"));
     })},
    {"TcpFlagsTtlFragments", "ip",
     R"({"protocol": "tcp", "tcpFlags": ["syn", "ack"], "established": true, "tracked": true,
         "ttl": "gt 64", "fragments": true})",
     10, ipRule([](Acl::IpFilter& f) {
       f.protocolIs(6);
       // The list of flag names becomes one value with the bits combined.
       f.tcpFlagsIs(Acl::IpFilterBase::tcpSyn | Acl::IpFilterBase::tcpAck);
       f.establishedIs(true);
       f.trackedIs(true);
       f.ttlIs(Acl::TtlSpec(Acl::TtlSpec::operGt, 64));
       f.fragmentsIs(true);
     })},
    {"IcmpAndNetworkIds", "ip", R"({"protocol": "icmp", "icmpType": 8, "icmpCode": 0,
                                    "tni": 16777215, "vni": 7})",
     10, ipRule([](Acl::IpFilter& f) {
       f.protocolIs(1);
       f.icmpTypeIs(8);
       // Code 0 is a real value that has to be stored, not treated as an absent field.
       f.icmpCodeIs(0);
       // 16777215 is 2^24 - 1, the largest value that fits in 24 bits.
       f.tniIs(16777215);
       f.vniIs(7);
     })},
    {"Ipv6Fields", "ipv6",
     R"({"protocol": "icmpv6", "source": "2001:db8::/32", "hopLimit": "eq 255",
         "icmpType": "any"})",
     10, ip6Rule([](Acl::Ip6Filter& f) {
       f.protocolIs(58);
       f.sourceIs(Mivo::Ip6AddrWithMask("2001:db8::/32"));
       // The hop limit is kept in the same field as the IPv4 TTL. An icmpType of "any" sets
       // nothing, so the expected filter has no call for it.
       f.ttlIs(Acl::TtlSpec(Acl::TtlSpec::operEq, 255));
     })},
    {"MacFields", "mac",
     R"({"source": "02:00:00:00:00:00/ff:ff:ff:00:00:00", "destination": "01:80:c2:00:00:0e",
         "etherType": "0x88cc", "mplsLabel": 1048575})",
     10, macRule([](Acl::MacFilter& f) {
       f.sourceAddrIs(Mivo::EthAddr("02:00:00:00:00:00"));
       f.sourceMaskIs(Mivo::EthAddr("ff:ff:ff:00:00:00"));
       f.destinationAddrIs(Mivo::EthAddr("01:80:c2:00:00:0e"));
       // The JSON gives this address without a mask, which means all 48 bits must match.
       f.destinationMaskIs(Mivo::EthAddr("ff:ff:ff:ff:ff:ff"));
       f.etherTypeIs(0x88cc);
       // 1048575 is 2^20 - 1, the largest label the 20-bit MPLS label field can hold.
       f.mplsLabelIs(1048575);
     })},
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class StateFileRuleFields : public ::testing::TestWithParam<RuleCase> {};

TEST_P(StateFileRuleFields, ReadsIntoTheRuleRecordOfItsFamily) {
  const RuleCase& c = GetParam();
  Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  // The ACL is named "t" and its only rule has sequence number 10. The six closing braces match
  // the six objects opened before the rule's own JSON.
  const std::string text = std::string(R"({"acl/config": {")") + c.family +
                           R"(": {"acls": {"t": {"rules": {"10": )" + c.ruleJson + "}}}}}}";
  StateFile::Loader(store).applyText(text, "rule.json");

  auto config = Zel::ptr_cast<Acl::Config>(store->getEntity("acl/config"));
  // Any family name other than ip and ipv6 selects mac here.
  const Acl::AclType type = std::string(c.family) == "ip"     ? Acl::AclType::ip
                            : std::string(c.family) == "ipv6" ? Acl::AclType::ipv6
                                                              : Acl::AclType::mac;
  Zel::Ptr<Acl::AclSubConfig> cfg = config->config(type)->acl(Zel::Name("t"))->currCfg();
  ASSERT_TRUE(cfg);
  ASSERT_EQ(cfg->ruleBySequenceSize(), 1u);
  const Acl::UniqueId id = cfg->ruleBySequence(10);
  EXPECT_EQ(id, Acl::UniqueId(c.id));
  // Only the branch for the alternative held by expected runs. Each one first asserts that the id
  // is in that family's map, and then compares the records.
  if (auto* r = std::get_if<Acl::IpRuleConfig>(&c.expected)) {
    ASSERT_TRUE(cfg->ipRuleByIdHas(id));
    EXPECT_EQ(cfg->ipRuleById(id), *r) << cfg->ipRuleById(id);
  } else if (auto* r6 = std::get_if<Acl::Ip6RuleConfig>(&c.expected)) {
    ASSERT_TRUE(cfg->ip6RuleByIdHas(id));
    EXPECT_EQ(cfg->ip6RuleById(id), *r6) << cfg->ip6RuleById(id);
  } else if (auto* rm = std::get_if<Acl::MacRuleConfig>(&c.expected)) {
    ASSERT_TRUE(cfg->macRuleByIdHas(id));
    EXPECT_EQ(cfg->macRuleById(id), *rm) << cfg->macRuleById(id);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StateFileRuleFields, ::testing::ValuesIn(kRuleCases),
                         [](const ::testing::TestParamInfo<RuleCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

/*
 * Checks the rule records for IPv4, IPv6 and MAC: their open defaults, equality, range checks and
 * text forms. Each family's rule joins an action, a log flag and a filter, and the two IP filters
 * share the fields of IpFilterBase. RuleConfig wraps a rule of either IP family and remembers
 * which one, so shared fields are read through filterBase() while a family's own filter may be
 * asked for just when the type matches.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "acl/Ip6RuleConfig.h"
#include "acl/IpRuleConfig.h"
#include "acl/MacRuleConfig.h"
#include "acl/RuleConfig.h"
#include "zel/Exception.h"

namespace {

// Zero is a real ICMP type and code, so an open ICMP criterion is 0xFFFF, outside the 8-bit range,
// whereas protocol, tni and vni use 0 for open.
void expectOpenBase(const Acl::IpFilterBase& f) {
  EXPECT_EQ(f.protocol(), 0);
  EXPECT_EQ(f.ttl(), Acl::TtlSpec(Acl::TtlSpec::operAny, 0));
  EXPECT_EQ(f.sport(), Acl::PortSpec());
  EXPECT_EQ(f.dport().oper(), Acl::PortOper::any);
  EXPECT_FALSE(f.tracked());
  EXPECT_EQ(f.tcpFlags(), 0u);
  EXPECT_FALSE(f.established());
  EXPECT_EQ(f.icmpType(), 0xFFFF);
  EXPECT_EQ(f.icmpCode(), 0xFFFF);
  EXPECT_EQ(f.tni(), 0u);
  EXPECT_EQ(f.vni(), 0u);
}

TEST(RuleConfigTest, DefaultRulesLeaveEveryCriterionOpen) {
  Acl::IpRuleConfig ip;
  EXPECT_EQ(ip.action(), Acl::permit());
  EXPECT_FALSE(ip.log());
  expectOpenBase(ip.filter());
  EXPECT_EQ(ip.filter().source(), Mivo::IpAddrWithFullMask("0.0.0.0/0"));
  EXPECT_EQ(ip.filter().destination().mask(), Mivo::IpAddr(0));
  EXPECT_FALSE(ip.filter().fragments());

  Acl::Ip6RuleConfig ip6;
  EXPECT_EQ(ip6.action(), Acl::permit());
  EXPECT_FALSE(ip6.log());
  expectOpenBase(ip6.filter());
  // A mask length of 0 compares no address bits, which is why an arbitrary address is contained in
  // the default destination.
  EXPECT_EQ(ip6.filter().source().maskLen(), 0u);
  EXPECT_TRUE(ip6.filter().destination().contains(Mivo::Ip6Addr("2001:db8::1")));

  Acl::MacRuleConfig mac;
  EXPECT_EQ(mac.action(), Acl::permit());
  EXPECT_FALSE(mac.log());
  EXPECT_TRUE(mac.filter().sourceMask().isZero());
  EXPECT_TRUE(mac.filter().destinationAddr().isZero());
  // An EtherType has 16 bits, so the open value 0xFFFFFFFF cannot collide with a real one.
  EXPECT_EQ(mac.filter().etherType(), 0xFFFFFFFFu);
  EXPECT_EQ(mac.filter().mplsLabel(), 0u);
}

TEST(RuleConfigTest, RecordsCompareFieldByField) {
  Acl::IpFilter f;
  f.protocolIs(6);
  f.dportIs(Acl::PortSpec::eq({22}));
  f.sourceIs(Mivo::IpAddrWithFullMask("10.0.0.0/8"));
  Acl::IpRuleConfig a(Acl::deny(), true, f);
  Acl::IpRuleConfig b = a;
  EXPECT_EQ(a, b);
  b.logIs(false);
  EXPECT_NE(a, b);
  // Restores the log flag first, so that the filter's fragments field is the one remaining
  // difference.
  b = a;
  Acl::IpFilter g = f;
  g.fragmentsIs(true);
  b.filterIs(g);
  EXPECT_NE(a, b);
  Acl::IpFilter h = f;
  // Equality of the derived filter has to include the fields it inherits; otherwise two rules
  // differing just in TTL would pass as equal.
  h.ttlIs(Acl::TtlSpec(Acl::TtlSpec::operGt, 1));  // a base field
  EXPECT_NE(f, h);
}

TEST(RuleConfigTest, GenericRuleCarriesEitherFamily) {
  Acl::IpFilter f;
  f.fragmentsIs(true);
  f.protocolIs(17);
  // The family's rule converts implicitly, and the wrapper takes its aclType from the type it was
  // given.
  Acl::RuleConfig v4 = Acl::IpRuleConfig(Acl::deny(), true, f);
  EXPECT_EQ(v4.aclType(), Acl::ip());
  EXPECT_EQ(v4.action(), Acl::deny());
  EXPECT_TRUE(v4.log());
  EXPECT_TRUE(v4.ipFilter().fragments());
  EXPECT_EQ(v4.filterBase().protocol(), 17);

  Acl::Ip6Filter f6;
  f6.protocolIs(58);
  Acl::RuleConfig v6 = Acl::Ip6RuleConfig(Acl::permit(), false, f6);
  EXPECT_EQ(v6.aclType(), Acl::ipv6());
  EXPECT_EQ(v6.filterBase().protocol(), 58);
  EXPECT_EQ(v6.ip6Filter(), f6);
  EXPECT_NE(v4, v6);
  EXPECT_EQ(Acl::RuleConfig().aclType(), Acl::ip());
  EXPECT_EQ(v6.stringValue(), Acl::Ip6RuleConfig(Acl::permit(), false, f6).stringValue());
}

TEST(RuleConfigDeathTest, AskingTheOtherFamilysFilterAborts) {
  Acl::RuleConfig v6 = Acl::Ip6RuleConfig();
  // The pattern is a regular expression matched against the dying process's error output, hence
  // the escaped parentheses of the failed condition.
  EXPECT_DEATH((void)v6.ipFilter(), "aclType\\(\\) == Acl::ip\\(\\)");
}

TEST(RuleConfigTest, NetworkIdsAndLabelsAreRangeChecked) {
  Acl::IpFilter f;
  // The largest value accepted is 2^24 - 1 for both network ids; MPLS labels have 20 bits and stop
  // at 2^20 - 1 = 1048575. The cases below try one more than each limit.
  f.tniIs(16777215);
  f.vniIs(16777215);
  EXPECT_EQ(f.tni(), 16777215u);
  struct Case {
    std::function<void()> set;
    const char* text;
  } cases[] = {
      {[&] { f.tniIs(16777216); }, "IpFilterBase::tni > 16777215 not allowed"},
      {[&] { f.vniIs(16777216); }, "IpFilterBase::vni > 16777215 not allowed"},
      {[] { Acl::MacFilter().mplsLabelIs(1048576); }, "MacFilter::mplsLabel > 1048575 not allowed"},
      {[] { Acl::MacFilter().mplsInnerLabelIs(1048576); },
       "MacFilter::mplsInnerLabel > 1048575 not allowed"},
  };
  for (const Case& c : cases) {
    try {
      c.set();
      ADD_FAILURE() << "no exception for " << c.text;
    } catch (const Zel::RangeException& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  EXPECT_EQ(f.tni(), 16777215u);  // a refused value leaves the field alone
  Acl::MacFilter m;
  m.mplsLabelIs(1048575);
  EXPECT_EQ(m.mplsLabel(), 1048575u);
}

TEST(RuleConfigTest, TextFormsNameEveryField) {
  Acl::IpFilter f;
  f.protocolIs(6);
  // A mask with a gap has no prefix length, so the text must carry it in dotted form.
  f.sourceIs(Mivo::IpAddrWithFullMask("10.0.0.0/255.0.255.0"));
  f.dportIs(Acl::PortSpec::range(1000, 2000));
  // SYN is 0x02 and ACK is 0x10, which together print as 0x12.
  f.tcpFlagsIs(Acl::IpFilterBase::tcpSyn | Acl::IpFilterBase::tcpAck);
  // Type stays open while code is set: each is printed on its own, giving icmpType=any beside
  // icmpCode=3.
  f.icmpCodeIs(3);
  EXPECT_EQ(Acl::IpRuleConfig(Acl::deny(), true, f).stringValue(),
            "action=deny log=true filter=(source=10.0.0.0/255.0.255.0 "
            "destination=0.0.0.0/0.0.0.0 protocol=6 ttl=any sport=any dport=range 1000-2000 "
            "tracked=false tcpFlags=0x12 established=false icmpType=any icmpCode=3 tni=0 vni=0 "
            "fragments=false)");
  Acl::MacFilter m;
  // The hexadecimal text is not padded, so 0x0800 appears as 0x800.
  m.etherTypeIs(0x0800);
  m.sourceMaskIs(Mivo::EthAddr("ff:00:00:00:00:00"));
  EXPECT_EQ(m.stringValue(),
            "source=00:00:00:00:00:00/ff:00:00:00:00:00 "
            "destination=00:00:00:00:00:00/00:00:00:00:00:00 etherType=0x800 mplsLabel=0 "
            "mplsInnerLabel=0");
}

TEST(RuleConfigTest, EveryFamilyWritesActionLogAndItsFilter) {
  Acl::Ip6Filter f6;
  f6.protocolIs(58);
  Acl::MacFilter m;
  m.etherTypeIs(0x86dd);
  // Expected texts embed the filter's own stringValue(), so these cases pin the wrapping around it
  // and not the filter's fields. The action cast from 9 has no name and must print as
  // AclAction(9).
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {Acl::IpRuleConfig().stringValue(),
       "action=permit log=false filter=(" + Acl::IpFilter().stringValue() + ")"},
      {Acl::Ip6RuleConfig(Acl::deny(), true, f6).stringValue(),
       "action=deny log=true filter=(" + f6.stringValue() + ")"},
      {Acl::MacRuleConfig(static_cast<Acl::AclAction>(9), false, m).stringValue(),
       "action=AclAction(9) log=false filter=(" + m.stringValue() + ")"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
  std::ostringstream os;
  // Streaming a rule must give the same text as its stringValue().
  os << Acl::MacRuleConfig(Acl::deny(), false, m);
  EXPECT_EQ(os.str(), "action=deny log=false filter=(" + m.stringValue() + ")");
}

}  // namespace

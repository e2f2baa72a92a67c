/*
 * Lists calls that ruleText must refuse, each with a fragment of the reason it must give. One
 * group spoils the names, the enum values and the log options, the other the filter criteria of an
 * otherwise plain permit rule. Matching a fragment rather than the whole message leaves the
 * wording free while still telling one refusal from another in most cases. Each call should hold a
 * single fault, since a second one could be reported in its place.
 */
#include "RuleTextCases.h"

namespace RuleTextTest {

namespace {

using Acl::AclDirection;
using Acl::AclTarget;
using Acl::Ip6Filter;
using Acl::IpFilter;
using Acl::PortSpec;
using Acl::TtlSpec;

constexpr Acl::AclAction permit = Acl::AclAction::permit;

Call chain(const std::string& name) { return Call(v4(permit, false)).on(AclTarget::dp, name); }
// Direction and chain can be replaced because a device match depends on both: INPUT has no egress
// device and OUTPUT no ingress device, so those pairs are refused.
Call device(const std::string& name, AclDirection direction = AclDirection::out,
            const std::string& chainName = kDpChain) {
  return Call(v4(permit, false)).device(name).towards(direction).on(AclTarget::dp, chainName);
}
// Builds a logging rule, as the options belong to the log jump.
Call logOptions(const std::string& options) { return Call(v4(permit, true)).options(options); }
Call filter4(const std::function<void(IpFilter&)>& set) { return Call(v4(permit, false, set)); }
Call filter6(const std::function<void(Ip6Filter&)>& set) { return Call(v6(permit, false, set)); }

std::vector<RefusalCase> nameRefusals() {
  const std::string bad = "device name";
  // Limits are tested one past the end: kLongChain has 28 bytes and gets one more, and the refused
  // device name has 16 bytes where 15 are allowed. Blanks, quotes and line feeds matter because
  // the text is read by a restore tool: "a\nCOMMIT" as a chain name would start a line of its own.
  return {
      {"unknown target", Call().on(AclTarget(9), kDpChain), "target AclTarget(9) is not known"},
      {"unknown direction", Call().towards(AclDirection(3)),
       "direction AclDirection(3) is not known"},
      {"empty chain", chain(""), "the chain name is empty"},
      {"chain of 29 bytes", chain(kLongChain + "x"), "is longer than 28 bytes"},
      {"blank in chain", chain("a -j ACCEPT"), "holds a blank"},
      {"quote in chain", chain("a\"b"), "holds a blank"},
      {"apostrophe in chain", chain("a'b"), "holds a blank"},
      {"backslash in chain", chain("a\\b"), "holds a blank"},
      {"line feed in chain", chain("a\nCOMMIT"), "chain name \"a\\x0aCOMMIT\" holds"},
      {"tab in chain", chain("a\tb"), "holds a blank"},
      {"device of 16 bytes", device("abcdefghijklmnop"), "is longer than 15 bytes"},
      {"dot device", device(".."), "is not a kernel device name"},
      {"slash in device", device("a/b"), bad},
      {"colon in device", device("eth0:1"), bad},
      {"blank in device", device("eth0 -j"), bad},
      {"quote in device", device("a\"b"), bad},
      {"control byte in device", device(std::string("a\x01", 2)), bad},
      {"wildcard device", device("eth+"), "ends with '+'"},
      {"egress device on INPUT", device("eth0", AclDirection::out, kInput),
       "egress device cannot be matched"},
      {"ingress device on OUTPUT", device("eth0", AclDirection::in, "OUTPUT"),
       "ingress device cannot be matched"},
      {"log options without blank", logOptions("-j NFLOG\n"), "must begin with a blank"},
      {"log options without line feed", logOptions(" -j NFLOG"), "end with a line feed"},
      {"log options with two lines", logOptions(" -j NFLOG\n-A INPUT -j ACCEPT\n"), "control byte"},
      {"log options with open quote", logOptions(" -j LOG --log-prefix \"a\n"),
       "leave a quote open"},
      {"log options with backslash", logOptions(" -j LOG --log-prefix \"a\\\"\"\n"), "backslash"},
  };
}

std::vector<RefusalCase> filterRefusals() {
  // lt(0) admits no port at all, yet without a protocol it is refused like other port criteria.
  // With udp, a spec that admits no port is a valid rule that matches nothing, as the packet test
  // shows with gt(65535).
  return {
      {"ports without protocol", filter4([](IpFilter& f) { f.dportIs(PortSpec::eq({53})); }),
       "port criteria need protocol tcp (6) or udp (17), not 0"},
      {"ports on icmp", filter4([](IpFilter& f) {
         f.protocolIs(1);
         f.sportIs(PortSpec::gt(10));
       }),
       "port criteria need protocol tcp (6) or udp (17), not 1"},
      {"no port admitted without protocol",
       filter4([](IpFilter& f) { f.dportIs(PortSpec::lt(0)); }), "port criteria need protocol"},
      {"ports on fragments", filter4([](IpFilter& f) {
         // Ports stand in the TCP header, which just the first fragment carries, so a rule for
         // later fragments cannot test them.
         f.protocolIs(6);
         f.fragmentsIs(true);
         f.dportIs(PortSpec::eq({80}));
       }),
       "cannot apply to non-first fragments"},
      {"tcp flags on udp", filter4([](IpFilter& f) {
         // The reason must name the protocol found, here 17, as well as the one needed.
         f.protocolIs(17);
         f.tcpFlagsIs(2);
       }),
       "TCP flags need protocol tcp (6), not 17"},
      {"tcp flags and icmp type", filter4([](IpFilter& f) {
         // Neither criterion names a protocol, but the flags imply 6 and the type implies 1, and
         // no packet has both.
         f.tcpFlagsIs(2);
         f.icmpTypeIs(8);
       }),
       "TCP flags and an ICMP type together match no packet"},
      {"icmp type on tcp", filter4([](IpFilter& f) {
         f.protocolIs(6);
         f.icmpTypeIs(8);
       }),
       "an ICMP type needs protocol icmp (1), not 6"},
      {"icmp type above 255", filter4([](IpFilter& f) { f.icmpTypeIs(300); }),
       "ICMP type 300 is above 255"},
      {"icmp type 255", filter4([](IpFilter& f) {
         // The IPv4 match cannot express 255 as an exact type. For IPv6 the same number is
         // accepted and appears in the text cases.
         f.protocolIs(1);
         f.icmpTypeIs(255);
       }),
       "ICMP type 255 cannot be matched"},
      {"icmp code above 255", filter4([](IpFilter& f) {
         // The type is valid, so the refusal must come from the code, the first value that does
         // not fit a byte.
         f.icmpTypeIs(3);
         f.icmpCodeIs(256);
       }),
       "ICMP code 256 is above 255"},
      {"icmpv6 type on icmp", filter6([](Ip6Filter& f) {
         // In an IPv6 rule, protocol 1 is a bare number and not ICMPv6, so it does not go with an
         // ICMPv6 type.
         f.protocolIs(1);
         f.icmpTypeIs(128);
       }),
       "an ICMPv6 type needs protocol ipv6-icmp (58), not 1"},
      {"unknown ttl operator", filter4([](IpFilter& f) { f.ttlIs(TtlSpec(7, 1)); }),
       "TTL operator 7 is not known"},
      {"negative ttl operator", filter4([](IpFilter& f) { f.ttlIs(TtlSpec(-1, 1)); }),
       "TTL operator -1 is not known"},
      {"unknown hop-limit operator", filter6([](Ip6Filter& f) { f.ttlIs(TtlSpec(5, 1)); }),
       "hop-limit operator 5 is not known"},
      {"tni", filter4([](IpFilter& f) { f.tniIs(5); }), "tni 5 cannot be matched by a kernel rule"},
      {"vni", filter6([](Ip6Filter& f) { f.vniIs(16777215); }), "vni 16777215 cannot be matched"},
      {"ipv6 fragment header", filter6([](Ip6Filter& f) { f.protocolIs(44); }),
       "next header 44 is an extension header"},
      {"ipv6 routing header", filter6([](Ip6Filter& f) { f.protocolIs(43); }), "next header 43"},
  };
}

}  // namespace

std::vector<RefusalCase> refusalCases() {
  std::vector<RefusalCase> cases = nameRefusals();
  // The temporary vector lives until the loop ends, so its entries can be moved. Name cases come
  // first in the result.
  for (RefusalCase& c : filterRefusals()) cases.push_back(std::move(c));
  return cases;
}

}  // namespace RuleTextTest

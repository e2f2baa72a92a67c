/*
 * Lists rules built with v6 next to the exact line ruleText must return for each. Most go through
 * the helpers below, which fix the device and the egress chain, so a case states just its own
 * criterion; the last ones move to INPUT and a service chain instead. The entries are also loaded
 * by ip6tables-legacy-restore, so an expected text must be one the kernel accepts.
 */
#include "RuleTextCases.h"

namespace RuleTextTest {

namespace {

using Acl::AclTarget;
using Acl::Ip6Filter;
using Acl::PortSpec;
using Acl::TtlSpec;

constexpr Acl::AclAction permit = Acl::AclAction::permit;
constexpr Acl::AclAction deny = Acl::AclAction::deny;

Mivo::Ip6AddrWithMask addr(const char* text) { return Mivo::Ip6AddrWithMask(text); }

// Direction, target and chain stay at the defaults of Call, so the expected lines start with -A
// 9ipoutdefault_web and match the device with -o.
Call dp(const Acl::RuleConfig& rule) { return Call(rule).device("eth1"); }

}  // namespace

std::vector<TextCase> ipv6TextCases() {
  // Fits cases without an address: -s and -d come before -o, so address cases spell out their
  // whole start.
  const std::string a = "-A 9ipoutdefault_web -o eth1";
  const std::string j = " -j ACCEPT";
  const auto rule = [](const std::function<void(Ip6Filter&)>& set) {
    return dp(v6(permit, false, set));
  };
  // Address bits past the prefix length are cleared: /37 keeps five bits of the third group, so
  // ffff becomes f800. The fourth string is set where iptables-save prints another form, as -p
  // icmp for -p 1.
  return {
      {"ipv6 source prefix", rule([](Ip6Filter& f) { f.sourceIs(addr("2001:db8:1:2::5/64")); }),
       "-A 9ipoutdefault_web -s 2001:db8:1:2::/64 -o eth1" + j, ""},
      {"ipv6 odd prefix", rule([](Ip6Filter& f) { f.destinationIs(addr("2001:db8:ffff::/37")); }),
       "-A 9ipoutdefault_web -d 2001:db8:f800::/37 -o eth1" + j, ""},
      {"ipv6 host", rule([](Ip6Filter& f) { f.destinationIs(addr("2001:db8::1")); }),
       "-A 9ipoutdefault_web -d 2001:db8::1/128 -o eth1" + j, ""},
      {"ipv6 zero prefix", rule([](Ip6Filter& f) { f.sourceIs(addr("2001:db8::1/0")); }), a + j,
       ""},
      {"icmpv6 type and code", rule([](Ip6Filter& f) {
         f.protocolIs(58);
         f.icmpTypeIs(1);
         f.icmpCodeIs(3);
       }),
       a + " -p ipv6-icmp -m icmp6 --icmpv6-type 1/3" + j, ""},
      {"icmpv6 type makes protocol any icmpv6", rule([](Ip6Filter& f) { f.icmpTypeIs(128); }),
       a + " -p ipv6-icmp -m icmp6 --icmpv6-type 128" + j, ""},
      {"icmpv6 type 255 is exact", rule([](Ip6Filter& f) {
         // An IPv4 rule with type 255 is refused, but here 255 is an ordinary exact value.
         f.protocolIs(58);
         f.icmpTypeIs(255);
       }),
       a + " -p ipv6-icmp -m icmp6 --icmpv6-type 255" + j, ""},
      {"ipv6 protocol 1 is a number", rule([](Ip6Filter& f) { f.protocolIs(1); }), a + " -p 1" + j,
       a + " -p icmp" + j},
      {"hop limit eq", rule([](Ip6Filter& f) { f.ttlIs(TtlSpec(TtlSpec::operEq, 1)); }),
       a + " -m hl --hl-eq 1" + j, ""},
      {"hop limit gt", rule([](Ip6Filter& f) { f.ttlIs(TtlSpec(TtlSpec::operGt, 64)); }),
       a + " -m hl --hl-gt 64" + j, ""},
      {"hop limit lt", rule([](Ip6Filter& f) { f.ttlIs(TtlSpec(TtlSpec::operLt, 2)); }),
       a + " -m hl --hl-lt 2" + j, ""},
      {"hop limit neq", rule([](Ip6Filter& f) { f.ttlIs(TtlSpec(TtlSpec::operNeq, 255)); }),
       a + " -m hl ! --hl-eq 255" + j, ""},
      {"ipv6 established", rule([](Ip6Filter& f) {
         // The negated match on "none of RST and ACK" holds as soon as either is set, so a bare
         // SYN fails it.
         f.protocolIs(6);
         f.establishedIs(true);
       }),
       a + " -p tcp -m tcp ! --tcp-flags RST,ACK NONE" + j, ""},
      {"ipv6 tracked is no criterion", rule([](Ip6Filter& f) {
         f.protocolIs(6);
         f.trackedIs(true);
       }),
       a + " -p tcp" + j, ""},
      {"ipv6 ports", rule([](Ip6Filter& f) {
         f.protocolIs(17);
         // The negated list needs multiport and follows the --dport match, although it is set
         // first; lt 1024 becomes the inclusive range 0:1023.
         f.sportIs(PortSpec::neq({53, 5353}));
         f.dportIs(PortSpec::lt(1024));
       }),
       a + " -p udp -m udp --dport 0:1023 -m multiport ! --sports 53,5353" + j, ""},
      {"closing icmpv6 permit", dp(v6(permit, false, [](Ip6Filter& f) { f.protocolIs(58); })),
       a + " -p ipv6-icmp" + j, ""},
      {"closing deny", dp(v6(deny, false)), a + " -j DROP", ""},
      {"ipv6 logging variant",
       dp(v6(permit, true,
             [](Ip6Filter& f) {
               // The options put -j before the limit match and end in a line feed. iptables-save
               // prints the limit first and writes sec for second, hence the separate saved text.
               f.protocolIs(17);
               f.dportIs(PortSpec::eq({53}));
             }))
           .options(kIpv6LogOptions),
       a + " -p udp -m udp --dport 53" + kIpv6LogOptions,
       a + " -p udp -m udp --dport 53 -m limit --limit 1/sec --limit-burst 2 -j LOG --log-prefix "
           "\"ACL:d/:web:\""
           " --log-level 6"},
      {"ipv6 global logged permit",
       Call(v6(permit, true)).towards(Acl::AclDirection::in).on(AclTarget::cp, kInput),
       "-A INPUT -j LOG_SERVICE_PERMIT", ""},
      {"ipv6 service logged deny",
       Call(v6(deny, true, [](Ip6Filter& f) { f.sourceIs(addr("fe80::/10")); }))
           .towards(Acl::AclDirection::in)
           .on(AclTarget::service, kServiceChain),
       "-A SSH_5acl -s fe80::/10 -j LOG_DENY_SSH_5acl", ""},
  };
}

}  // namespace RuleTextTest

/*
 * Supplies the table of cases that pair a rule, and the place it is applied, with the iptables
 * text expected for it. jumpCases varies target, action and logging to cover where a rule jumps,
 * while ipv4FieldCases keeps the jump at ACCEPT and varies the match. textCases joins both with
 * the IPv6 cases into one list. The v4 and v6 builders make the rule configs, and the callback
 * they take sets the filter fields a case is about.
 */
#include "RuleTextCases.h"

namespace RuleTextTest {

namespace {

using Acl::AclDirection;
using Acl::AclTarget;
using Acl::IpFilter;
using Acl::IpFilterBase;
using Acl::PortSpec;
using Acl::TtlSpec;

constexpr Acl::AclAction permit = Acl::AclAction::permit;
constexpr Acl::AclAction deny = Acl::AclAction::deny;

Mivo::IpAddrWithFullMask v4Addr(const char* text) { return Mivo::IpAddrWithFullMask(text); }
// Takes the mask as an address, for masks that no prefix length can express, such as 255.0.255.0.
Mivo::IpAddrWithFullMask v4Addr(const char* address, const char* mask) {
  return Mivo::IpAddrWithFullMask(Mivo::IpAddr(address), Mivo::IpAddr(mask));
}

// A data-plane rule on the egress device eth1, for the field cases.
Call dp(const Acl::RuleConfig& rule) { return Call(rule).device("eth1"); }
// An inbound rule in the given chain. With logAllowed false a rule that asks for logging gets the
// plain jump instead: a logged deny in 5acl goes to DROP, not to LOG_DENY_5acl.
Call on(AclTarget target, const std::string& chain, const Acl::RuleConfig& rule,
        bool logAllowed = true) {
  return Call(rule).towards(AclDirection::in).logging(logAllowed).on(target, chain);
}

// A control-plane permit goes on to a SERVICE chain, while a service permit accepts at once.
// Derived chain names are prefix plus chain, cut to 28 characters: LOG_DENY_ takes 9, which leaves
// 19 for the start of the long chain's name. For INPUT the derived names have no suffix. An action
// outside the enum, here 7, is treated as a deny.
std::vector<TextCase> jumpCases() {
  const auto logged = [](Acl::AclAction a) { return v4(a, true); };
  return {
      {"cp permit enters the service dispatch", on(AclTarget::cp, kCpChain, v4(permit, false)),
       "-A 5acl -j SERVICE_5acl", ""},
      {"cp logged permit enters its logging entry", on(AclTarget::cp, kCpChain, logged(permit)),
       "-A 5acl -j LOG_SERVICE_PERMIT_5acl", ""},
      {"cp logged permit without logging", on(AclTarget::cp, kCpChain, logged(permit), false),
       "-A 5acl -j SERVICE_5acl", ""},
      {"cp deny drops", on(AclTarget::cp, kCpChain, v4(deny, false)), "-A 5acl -j DROP", ""},
      {"cp logged deny logs", on(AclTarget::cp, kCpChain, logged(deny)), "-A 5acl -j LOG_DENY_5acl",
       ""},
      {"cp unnamed action denies", on(AclTarget::cp, kCpChain, v4(Acl::AclAction(7), true)),
       "-A 5acl -j LOG_DENY_5acl", ""},
      {"cp names cut to 28", on(AclTarget::cp, kLongChain, v4(permit, false)),
       "-A 42abcdefghijklmnopqrstuvwxyz -j SERVICE_42abcdefghijklmnopqr", ""},
      {"cp logged names cut to 28", on(AclTarget::cp, kLongChain, logged(permit)),
       "-A 42abcdefghijklmnopqrstuvwxyz -j LOG_SERVICE_PERMIT_42abcdefg", ""},
      {"cp deny names cut to 28", on(AclTarget::cp, kLongChain, logged(deny)),
       "-A 42abcdefghijklmnopqrstuvwxyz -j LOG_DENY_42abcdefghijklmnopq", ""},
      {"global permit", on(AclTarget::cp, kInput, v4(permit, false)), "-A INPUT -j SERVICE", ""},
      {"global logged permit", on(AclTarget::cp, kInput, logged(permit)),
       "-A INPUT -j LOG_SERVICE_PERMIT", ""},
      {"global logged deny", on(AclTarget::cp, kInput, logged(deny)), "-A INPUT -j LOG_DENY", ""},
      {"global deny", on(AclTarget::cp, kInput, logged(deny), false), "-A INPUT -j DROP", ""},
      {"service permit accepts", on(AclTarget::service, kServiceChain, v4(permit, false)),
       "-A SSH_5acl -j ACCEPT", ""},
      {"service logged permit", on(AclTarget::service, kServiceChain, logged(permit)),
       "-A SSH_5acl -j LOG_PERMIT_SSH_5acl", ""},
      {"service logged deny", on(AclTarget::service, kServiceChain, logged(deny)),
       "-A SSH_5acl -j LOG_DENY_SSH_5acl", ""},
      {"service deny without logging", on(AclTarget::service, kServiceChain, logged(deny), false),
       "-A SSH_5acl -j DROP", ""},
      {"dp logged deny has no logging chain", dp(logged(deny)),
       "-A 9ipoutdefault_web -o eth1 -j DROP", ""},
      {"dp permit", dp(v4(permit, false)), "-A 9ipoutdefault_web -o eth1 -j ACCEPT", ""},
      {"ingress device", Call(v4(permit, false)).device("eth0").towards(AclDirection::in),
       "-A 9ipoutdefault_web -i eth0 -j ACCEPT", ""},
      {"ipv4 logging variant",
       dp(v4(deny, true,
             [](IpFilter& f) {
               // The given options stand where the jump would be, so the expected line has no -j
               // DROP although the rule is a deny.
               f.protocolIs(6);
               f.dportIs(PortSpec::eq({22}));
             }))
           .options(kIpv4LogOptions),
       "-A 9ipoutdefault_web -o eth1 -p tcp -m tcp --dport 22" + kIpv4LogOptions,
       "-A 9ipoutdefault_web -o eth1 -p tcp -m tcp --dport 22"
       " -m limit --limit 1/sec --limit-burst 2 -j NFLOG --nflog-group 2"},
  };
}

std::vector<TextCase> ipv4FieldCases() {
  // Rows with an address can't start from this prefix, because -s and -d are written ahead of -o;
  // they spell out the whole line.
  const std::string a = "-A 9ipoutdefault_web -o eth1";
  const std::string j = " -j ACCEPT";
  const auto rule = [](const std::function<void(IpFilter&)>& set) {
    return dp(v4(permit, false, set));
  };
  // Ports come out sorted, with neighbours merged. A single span fits the plain tcp match: 23 and
  // 22 give 22:23, and gt 1023 gives 1024:65535. More than one span needs multiport: 8081, 443,
  // 80, 8080 give 80,443,8080:8081. A neq is the negated list, and gt 65535, which admits no port,
  // becomes the negation of 0:65535.
  const auto tcpDport = [&](PortSpec spec) {
    return rule([spec](IpFilter& f) {
      f.protocolIs(6);
      f.dportIs(spec);
    });
  };
  return {
      {"source prefix", rule([](IpFilter& f) { f.sourceIs(v4Addr("10.1.2.3/24")); }),
       "-A 9ipoutdefault_web -s 10.1.2.0/24 -o eth1" + j, ""},
      {"host address", rule([](IpFilter& f) { f.destinationIs(v4Addr("192.0.2.1")); }),
       "-A 9ipoutdefault_web -d 192.0.2.1/32 -o eth1" + j, ""},
      {"non-contiguous mask",
       rule([](IpFilter& f) { f.destinationIs(v4Addr("10.1.2.3", "255.0.255.0")); }),
       "-A 9ipoutdefault_web -d 10.0.2.0/255.0.255.0 -o eth1" + j, ""},
      {"zero mask is any address", rule([](IpFilter& f) { f.sourceIs(v4Addr("1.2.3.4/0")); }),
       a + j, ""},
      {"numeric protocol", rule([](IpFilter& f) { f.protocolIs(47); }), a + " -p 47" + j,
       a + " -p gre" + j},
      {"fragments", rule([](IpFilter& f) { f.fragmentsIs(true); }), a + " -f" + j, ""},
      {"single ports", rule([](IpFilter& f) {
         f.protocolIs(17);
         f.sportIs(PortSpec::eq({53}));
         f.dportIs(PortSpec::range(1000, 2000));
       }),
       a + " -p udp -m udp --sport 53 --dport 1000:2000" + j, ""},
      {"gt", tcpDport(PortSpec::gt(1023)), a + " -p tcp -m tcp --dport 1024:65535" + j, ""},
      {"lt", tcpDport(PortSpec::lt(1024)), a + " -p tcp -m tcp --dport 0:1023" + j, ""},
      {"adjacent ports merge", tcpDport(PortSpec::eq({23, 22})),
       a + " -p tcp -m tcp --dport 22:23" + j, ""},
      {"port list", tcpDport(PortSpec::eq({8081, 443, 80, 8080})),
       a + " -p tcp -m multiport --dports 80,443,8080:8081" + j, ""},
      {"ten ports", tcpDport(PortSpec::eq({19, 17, 15, 13, 11, 9, 7, 5, 3, 1})),
       a + " -p tcp -m multiport --dports 1,3,5,7,9,11,13,15,17,19" + j, ""},
      {"neq one", tcpDport(PortSpec::neq({22})), a + " -p tcp -m tcp ! --dport 22" + j, ""},
      {"neq list", tcpDport(PortSpec::neq({80, 22, 23})),
       a + " -p tcp -m multiport ! --dports 22:23,80" + j, ""},
      {"no port admitted", tcpDport(PortSpec::gt(65535)),
       a + " -p tcp -m multiport ! --dports 0:65535" + j, ""},
      {"every port is no criterion",
       rule([](IpFilter& f) { f.dportIs(PortSpec::range(0, 65535)); }), a + j, ""},
      {"source and destination lists", rule([](IpFilter& f) {
         // One multiport match takes just one port option, so two lists need two matches, and a
         // packet must satisfy both.
         f.protocolIs(17);
         f.sportIs(PortSpec::eq({1, 3}));
         f.dportIs(PortSpec::eq({5, 7}));
       }),
       a + " -p udp -m multiport --sports 1,3 -m multiport --dports 5,7" + j, ""},
      {"tcp flags", rule([](IpFilter& f) {
         // The same list serves as mask and as value: SYN and ACK must be set, and the other flags
         // don't matter.
         f.protocolIs(6);
         f.tcpFlagsIs(IpFilterBase::tcpSyn | IpFilterBase::tcpAck);
       }),
       a + " -p tcp -m tcp --tcp-flags SYN,ACK SYN,ACK" + j, ""},
      {"tcp flags make protocol any tcp", rule([](IpFilter& f) { f.tcpFlagsIs(0x3f); }),
       a + " -p tcp -m tcp --tcp-flags FIN,SYN,RST,PSH,ACK,URG FIN,SYN,RST,PSH,ACK,URG" + j, ""},
      {"unnamed flag bits need a tcp header", rule([](IpFilter& f) { f.tcpFlagsIs(0x40); }),
       a + " -p tcp -m tcp" + j, ""},
      {"established", rule([](IpFilter& f) {
         // Negating "none of RST and ACK" matches a segment with at least one of them set: a lone
         // SYN fails, a SYN with ACK passes.
         f.protocolIs(6);
         f.establishedIs(true);
       }),
       a + " -p tcp -m tcp ! --tcp-flags RST,ACK NONE" + j, ""},
      {"tracked means established", rule([](IpFilter& f) {
         // Gives the same flag test as established, sharing one tcp match with the port.
         f.protocolIs(6);
         f.trackedIs(true);
         f.dportIs(PortSpec::eq({22}));
       }),
       a + " -p tcp -m tcp --dport 22 ! --tcp-flags RST,ACK NONE" + j, ""},
      {"established beside flags", rule([](IpFilter& f) {
         // A tcp match holds a single --tcp-flags test, so the second one needs another -m tcp.
         f.protocolIs(6);
         f.establishedIs(true);
         f.tcpFlagsIs(IpFilterBase::tcpPsh);
       }),
       a + " -p tcp -m tcp --tcp-flags PSH PSH -m tcp ! --tcp-flags RST,ACK NONE" + j, ""},
      {"established implied by ACK", rule([](IpFilter& f) {
         // A required ACK already satisfies the RST or ACK test, which is therefore left out.
         f.protocolIs(6);
         f.establishedIs(true);
         f.tcpFlagsIs(IpFilterBase::tcpAck);
       }),
       a + " -p tcp -m tcp --tcp-flags ACK ACK" + j, ""},
      {"established binds tcp rules only", rule([](IpFilter& f) {
         // UDP has no flags to test, so nothing but the protocol remains.
         f.protocolIs(17);
         f.establishedIs(true);
       }),
       a + " -p udp" + j, ""},
      {"icmp type and code", rule([](IpFilter& f) {
         // Code 0 is a real value and must be printed; a type set without a code is written alone.
         f.protocolIs(1);
         f.icmpTypeIs(8);
         f.icmpCodeIs(0);
       }),
       a + " -p icmp -m icmp --icmp-type 8/0" + j, ""},
      {"icmp type makes protocol any icmp", rule([](IpFilter& f) { f.icmpTypeIs(3); }),
       a + " -p icmp -m icmp --icmp-type 3" + j, ""},
      {"icmp code without type", rule([](IpFilter& f) {
         // A code has no meaning without its type, so it's dropped and the rule matches on
         // protocol alone.
         f.protocolIs(1);
         f.icmpCodeIs(3);
       }),
       a + " -p icmp" + j, ""},
      {"ttl eq", rule([](IpFilter& f) { f.ttlIs(TtlSpec(TtlSpec::operEq, 64)); }),
       a + " -m ttl --ttl-eq 64" + j, ""},
      {"ttl gt", rule([](IpFilter& f) { f.ttlIs(TtlSpec(TtlSpec::operGt, 1)); }),
       a + " -m ttl --ttl-gt 1" + j, ""},
      {"ttl lt", rule([](IpFilter& f) { f.ttlIs(TtlSpec(TtlSpec::operLt, 5)); }),
       a + " -m ttl --ttl-lt 5" + j, ""},
      {"ttl neq", rule([](IpFilter& f) { f.ttlIs(TtlSpec(TtlSpec::operNeq, 255)); }),
       a + " -m ttl ! --ttl-eq 255" + j, ""},
      {"every field", rule([](IpFilter& f) {
         // Pins the order of the parts. The single destination port and the flags share the tcp
         // match, the source port list follows in multiport, sorted, and ttl comes last before the
         // jump.
         f.sourceIs(v4Addr("10.9.8.7/8"));
         f.destinationIs(v4Addr("192.0.2.0/24"));
         f.protocolIs(6);
         f.sportIs(PortSpec::eq({3000, 1000}));
         f.dportIs(PortSpec::eq({443}));
         f.tcpFlagsIs(IpFilterBase::tcpSyn);
         f.ttlIs(TtlSpec(TtlSpec::operGt, 1));
       }),
       "-A 9ipoutdefault_web -s 10.0.0.0/8 -d 192.0.2.0/24 -o eth1 -p tcp -m tcp --dport 443 "
       "--tcp-flags SYN SYN"
       " -m multiport --sports 1000,3000 -m ttl --ttl-gt 1" +
           j,
       ""},
  };
}

}  // namespace

Acl::RuleConfig v4(Acl::AclAction action, bool log,
                   const std::function<void(Acl::IpFilter&)>& set) {
  IpFilter filter;
  // Calling an empty std::function would throw, so without a callback the filter keeps its
  // defaults.
  if (set) set(filter);
  return Acl::IpRuleConfig(action, log, filter);
}

Acl::RuleConfig v6(Acl::AclAction action, bool log,
                   const std::function<void(Acl::Ip6Filter&)>& set) {
  Acl::Ip6Filter filter;
  if (set) set(filter);
  return Acl::Ip6RuleConfig(action, log, filter);
}

std::vector<TextCase> textCases() {
  std::vector<TextCase> cases = jumpCases();
  // The braces need one common pointer type, so another source of cases must also take no
  // arguments and return the vector by value.
  for (auto* more : {&ipv4FieldCases, &ipv6TextCases}) {
    // The loop keeps the returned temporary alive until it ends, and nobody else sees it, so its
    // cases can be moved out.
    for (TextCase& c : more()) cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace RuleTextTest

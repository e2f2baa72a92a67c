#pragma once
// The restore-text form of one IPv4 or IPv6 ACL rule: the rule line that the
// iptables manager hands back for one rule of a chain.
//
// ruleText(rule, intfName, direction, logAllowed, target, chain, logOptions)
// renders exactly one kernel rule, or refuses the rule with a reason and
// renders nothing. A rule is never split into several kernel rules, since
// counter positions count one kernel rule per ACL rule.
//
// Result text:
//   logOptions empty:     "-A <chain><matches> -j <jump>"   (no line feed)
//   logOptions not empty: "-A <chain><matches><logOptions>" (logOptions ends
//                         with its own line feed and carries its own "-j")
// The logging variant thus matches the same packets as the ordinary rule and
// hands them to the log target given by logOptions (logAllowed and the action
// do not enter it); the caller puts the ordinary rule with the verdict after
// it. Nothing of the rule text comes from outside input unchecked: names are
// refused rather than quoted, and every other part is a number or a fixed word.
//
// <matches> is the concatenation, in this order, of the parts that apply,
// each beginning with a blank (the order iptables-save prints them in):
//   " -s <src>", " -d <dst>"  IPv4: the address masked with its mask, then
//                "/<len>" for a prefix mask or "/<a.b.c.d>" for any other bit
//                pattern; IPv6: the masked address in compressed form and
//                "/<len>". Left out when the mask is 0 (every address).
//   " -i <dev>"  intfName not empty and direction in.
//   " -o <dev>"  intfName not empty and direction out.
//   " -p <proto>" the protocol: "tcp" (6), "udp" (17), "icmp" (1, IPv4),
//                "ipv6-icmp" (58, IPv6), any other number in decimal. Protocol
//                0 is any protocol and writes nothing, except that TCP flags
//                imply "-p tcp" and an ICMP type "-p icmp" / "-p ipv6-icmp",
//                since those criteria hold only for packets with that header.
//   " -f"        IPv4 fragments flag: non-first fragments only.
//   " -m tcp|udp<opts>"  one instance holding, in order, a source and a
//                destination port criterion that is one range
//                (" [!] --sport a[:b]", " [!] --dport a[:b]") and the flags:
//                " --tcp-flags F F" (F the set flags among FIN,SYN,RST,PSH,
//                ACK,URG: every one of them must be set), or, without flags,
//                " ! --tcp-flags RST,ACK NONE" for established. Written bare
//                (" -m tcp") when only flag bits above URG are set: the packet
//                then only needs a TCP header.
//   " -m multiport [!] --sports <list>", then the same with --dports: a port
//                criterion of several ranges, list "a[:b],c,..." ascending,
//                at most 15 ports with a range counting as two.
//   " -m tcp ! --tcp-flags RST,ACK NONE"  established together with flags
//                that hold neither ACK nor RST.
//   " -m icmp --icmp-type T[/C]" (IPv4) or " -m icmp6 --icmpv6-type T[/C]"
//                (IPv6): ICMP type T, and code C unless the code is any.
//   " -m ttl --ttl-eq|--ttl-gt|--ttl-lt V", " -m ttl ! --ttl-eq V" (IPv4
//                TTL), " -m hl --hl-eq|--hl-gt|--hl-lt V", " -m hl ! --hl-eq V"
//                (IPv6 hop limit), for the operators eq, gt, lt and neq.
//
// Port criteria: eq, range, gt and lt give the admitted ranges (adjacent
// ports merged); neq gives "!" and the listed ports; a criterion admitting
// every port writes nothing; one admitting none (gt 65535, lt 0) writes
// " -m multiport ! --sports/--dports 0:65535", which no packet matches. Established
// (and, for IPv4, tracked, which has the same meaning) is a criterion of
// protocol-6 rules only: the packet carries ACK or RST. It is left out when
// the flags already demand ACK or RST, and ignored for other protocols.
// IPv6 tracked is not a criterion.
//
// <jump>, with L = (rule logs and logAllowed) and every action other than
// permit denying; derived names are cut to their first 28 bytes:
//   target cp, chain "INPUT" (global mode): permit "SERVICE" or, with L,
//        "LOG_SERVICE_PERMIT"; deny "DROP" or, with L, "LOG_DENY".
//   target cp, any other chain C: permit "SERVICE_"+C or, with L,
//        "LOG_SERVICE_PERMIT_"+C; deny "DROP" or, with L, "LOG_DENY_"+C.
//   target service, chain C: permit "ACCEPT" or, with L, "LOG_PERMIT_"+C;
//        deny "DROP" or, with L, "LOG_DENY_"+C.
//   target dp: permit "ACCEPT", deny "DROP" (data-plane rules log through
//        the logging variant only).
//
// Refusals (ok false, text empty, error says why): an unknown target or
// direction; a chain name that is empty, longer than 28 bytes or holds a
// blank, a quote, a backslash or a control byte; a device name that is not a
// valid kernel name (1 to 15 bytes; not "." or ".."; no '/', ':', blank,
// quote, backslash or control byte) or ends with '+' (a wildcard to
// iptables); an egress device on INPUT or PREROUTING, an ingress one on
// OUTPUT or POSTROUTING; log options that do not begin with a blank, do not
// end with their only line feed, hold another control byte or a backslash, or
// leave a quote open; a port criterion without protocol tcp or udp, or on a
// fragments rule; TCP flags without protocol tcp; an ICMP type without the
// family's ICMP protocol, above 255, or 255 for IPv4 (the kernel reads it as
// any type); an ICMP code above 255; TCP flags together with an ICMP type; an
// unknown TTL / hop-limit operator; a nonzero tni or vni; an IPv6 next header
// that the kernel skips as an extension header (43, 44, 51, 59, 60).
//
// Meaning: a rendered rule matches the packets that the software matcher
// admits, with these differences that one kernel rule cannot avoid: port,
// TCP and ICMP criteria never match non-first fragments (the matcher reads
// ports 0 for them); an IPv6 protocol is compared with the upper-layer header
// after any extension headers (the matcher takes the fixed header's next
// header); IPv4 TTL is enforced (the matcher does not test it).

#include <string>
#include <string_view>

#include "acl/AclDirection.h"
#include "acl/AclTarget.h"
#include "acl/RuleConfig.h"

namespace AclUtils {

struct RuleTextResult {
  bool ok = false;
  std::string text;   // the rule text when ok
  std::string error;  // why the rule was refused when not ok
};

RuleTextResult ruleText(const Acl::RuleConfig& rule, const std::string& intfName,
                        Acl::AclDirection direction, bool logAllowed, Acl::AclTarget target,
                        const std::string& chain, const std::string& logOptions);

// Why a chain name may not stand in a restore text, "" when it may.
std::string chainNameError(std::string_view chain);
// Why a kernel device name may not stand in a restore text, "" when it may.
std::string deviceNameError(std::string_view device);

}  // namespace AclUtils

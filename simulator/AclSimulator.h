#pragma once
// Software ACL matching: the first rule of an ACL, in ascending sequence
// order, that one packet matches.
//
// The data-plane ACL loggers match every logged packet again, in software,
// against the ACL bound to its interface, and log by the returned rule's log
// option and action. Each entry point walks the ACL's current rule set
// (`currCfg`) as it stands at the call: it keeps nothing between calls, has
// no index or cache, and writes nothing but its out-parameter and traces
// (facility "Acl", source "AclSimulator"; texts are built only when their
// level is on). A sequence entry whose identifier the family's rule table
// lacks stands for the default rule (every criterion open) and is tested in
// its place.
//
// Header views are passed as the loggers decoded them; an empty view means
// the packet has no such header (at most one of ICMP, TCP and UDP is given).
// Every field read lies within a view's bounds, so matching never reads past
// the packet. The network-layer header (or the Ethernet header) and the ACL
// are required; an ACL of another family is a broken invariant and aborts.
//
// Result: true when a rule matched, `rule` then holding a copy of the first
// such rule; false when none did (or the ACL has no current rule set),
// `rule` then holding the default rule value. No call allocates unless
// tracing is on.
//
// Single-threaded like the rest of the agent; reentrant.

#include "acl/AclConfig.h"
#include "acl/Ip6RuleConfig.h"
#include "acl/IpRuleConfig.h"
#include "acl/MacRuleConfig.h"
#include "packet/Eth8021QHdr.h"
#include "packet/EthHdr.h"
#include "packet/Icmp6Hdr.h"
#include "packet/IcmpHdr.h"
#include "packet/Ip6Hdr.h"
#include "packet/IpHdr.h"
#include "packet/TcpHdr.h"
#include "packet/UdpHdr.h"
#include "zel/Ptr.h"

namespace Vantor {

// An IPv4 packet against an ACL of type ip.
bool matchesIpAcl(const Mivo::IpHdr& ip, const Mivo::IcmpHdr& icmp, const Mivo::TcpHdr& tcp,
                  const Mivo::UdpHdr& udp, const Zel::PtrConst<Acl::AclConfig>& acl,
                  Acl::IpRuleConfig* rule);

// An IPv6 packet against an ACL of type ipv6. The next header tested is the
// fixed header's; extension headers are not walked.
bool matchesIp6Acl(const Mivo::Ip6Hdr& ip6, const Mivo::Icmp6Hdr& icmp6, const Mivo::TcpHdr& tcp,
                   const Mivo::UdpHdr& udp, const Zel::PtrConst<Acl::AclConfig>& acl,
                   Acl::Ip6RuleConfig* rule);

// An Ethernet frame against an ACL of type mac; `tag` is the 802.1Q header
// behind an EtherType 0x8100, or empty for an untagged frame.
bool matchesMacAcl(const Mivo::EthHdr& eth, const Mivo::Eth8021QHdr& tag,
                   const Zel::PtrConst<Acl::AclConfig>& acl, Acl::MacRuleConfig* rule);

// One rule's criteria alone, without the walk: does the packet match the
// rule? For callers that keep a few rules of an ACL apart (the logged-frame
// filter keeps the rules with the log option).
bool matchesIpRule(const Mivo::IpHdr& ip, const Mivo::IcmpHdr& icmp, const Mivo::TcpHdr& tcp,
                   const Mivo::UdpHdr& udp, const Acl::IpRuleConfig& rule);
bool matchesIp6Rule(const Mivo::Ip6Hdr& ip6, const Mivo::Icmp6Hdr& icmp6, const Mivo::TcpHdr& tcp,
                    const Mivo::UdpHdr& udp, const Acl::Ip6RuleConfig& rule);
bool matchesMacRule(const Mivo::EthHdr& eth, const Mivo::Eth8021QHdr& tag,
                    const Acl::MacRuleConfig& rule);

}  // namespace Vantor

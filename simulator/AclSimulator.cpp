/*
 * Decides whether a packet's headers match an ACL, or one given rule, for IP, IPv6 and MAC. The
 * ACL entry points wrap their family's filter test in a lambda and hand it to firstMatch, which
 * walks the rules and copies out the first that passes; the rule entry points run the same filter
 * test directly. A filter test checks its criteria in a fixed order and stops at the first
 * failure, which it traces at level 9. A true result says only that a rule matched, not what that
 * rule does with the packet.
 */
#include "simulator/AclSimulator.h"

#include <sstream>

#include "acl/PortRange.h"
#include "acl/PortSpecToRanges.h"
#include "model/Trace.h"
#include "zel/Exception.h"

namespace {

constexpr const char* kTraceSource = "AclSimulator";

// A port criterion needs at most 11 ranges (neq of ten separate ports).
constexpr uint32_t kPortRangeRoom = 11;
constexpr uint8_t kProtoTcp = 6;

// The rule walk and the criteria both address families share trace on
// behalf of the entry point or filter test they serve, so their records
// carry that function's name rather than the helper's.
#define SIMULATOR_TRACE(level, function, streamExpr)                                      \
  do {                                                                                    \
    static ::Zel::TraceFacility& simulatorTraceFacility_ = ::Zel::traceFacility("Acl");   \
    if (simulatorTraceFacility_.enabled(level)) {                                         \
      std::ostringstream simulatorTraceOs_;                                               \
      simulatorTraceOs_ << streamExpr;                                                    \
      ::Zel::traceWrite(simulatorTraceFacility_, level, kTraceSource, __LINE__, function, \
                        simulatorTraceOs_.str());                                         \
    }                                                                                     \
  } while (0)

// Compile-time parameters for firstMatch: the rule type, the texts for its trace, and the table
// that turns a rule identifier into a rule. Ip6Family and MacFamily have the same shape, so a new
// member must be added to all three. lookup returns null for an identifier the table lacks.
struct IpFamily {
  using Rule = Acl::IpRuleConfig;
  static constexpr const char* function = "matchesIpAcl";
  static constexpr const char* ruleText = "Testing packet against IP rule ";
  static const Rule* lookup(const Acl::AclSubConfig& sub, const Acl::UniqueId& id) {
    return sub.ipRuleByIdMap().lookup(id);
  }
};

struct Ip6Family {
  using Rule = Acl::Ip6RuleConfig;
  static constexpr const char* function = "matchesIp6Acl";
  static constexpr const char* ruleText = "Testing packet against IP6 rule ";
  static const Rule* lookup(const Acl::AclSubConfig& sub, const Acl::UniqueId& id) {
    return sub.ip6RuleByIdMap().lookup(id);
  }
};

struct MacFamily {
  using Rule = Acl::MacRuleConfig;
  static constexpr const char* function = "matchesMacAcl";
  static constexpr const char* ruleText = "Testing packet against MAC rule ";
  static const Rule* lookup(const Acl::AclSubConfig& sub, const Acl::UniqueId& id) {
    return sub.macRuleByIdMap().lookup(id);
  }
};

// The walk over the current rule set in ascending sequence order. A rule is
// looked up in place (no copy) and copied out only when it matches; an
// identifier the table lacks is the default rule, tested like any other.
template <class Family, class FilterTest>
bool firstMatch(const Acl::AclConfig& acl, typename Family::Rule* out, FilterTest test) {
  using Rule = typename Family::Rule;
  // Shared by all calls for this family; it stands in for rules the table lacks and is the result
  // when nothing matches.
  static const Rule kDefaultRule{};
  // Held for the whole walk, since rule points into the sub-configuration's table. Without a
  // current configuration the walk is skipped and the result is false.
  const Zel::Ptr<Acl::AclSubConfig> sub = acl.currCfg();
  if (sub) {
    for (const auto& [sequence, id] : sub->ruleBySequenceMap()) {
      SIMULATOR_TRACE(9, Family::function, Family::ruleText << sequence << " (" << id << ")");
      const Rule* rule = Family::lookup(*sub, id);
      if (rule == nullptr) rule = &kDefaultRule;
      if (test(rule->filter())) {
        *out = *rule;
        // The first match ends the walk: if sequences 10 and 20 both fit the packet, 10 is
        // reported and 20 is never tested.
        return true;
      }
    }
  }
  *out = kDefaultRule;
  // The output is written on this path too, so a caller reusing one rule object never sees the
  // previous packet's match.
  return false;
}

// The transport ports of a packet: TCP's, else UDP's, else 0.
struct Ports {
  uint16_t source = 0;
  uint16_t destination = 0;
};

// TCP wins if both headers are present. A packet with neither, such as ICMP, goes into the port
// tests with 0 for both ports.
Ports packetPorts(const Mivo::TcpHdr& tcp, const Mivo::UdpHdr& udp) {
  if (tcp) return {tcp.srcPort().value(), tcp.dstPort().value()};
  if (udp) return {udp.srcPort().value(), udp.dstPort().value()};
  return {};
}

// Expands the spec into ranges and looks for one that holds the port, both ends included. With
// ranges 0-79 and 81-65535, port 80 falls between them and fails, while 443 lies in the second and
// passes.
bool matchesPortSpec(uint16_t port, const Acl::PortSpec& spec) {
  Acl::PortRange ranges[kPortRangeRoom];
  const int32_t count = Acl::portSpecToRanges(ranges, kPortRangeRoom, spec);
  // No ranges means the spec sets no condition, so any port passes, including the 0 of a packet
  // without ports.
  if (count == 0) return true;
  // A failed expansion matches no port, so the rule is passed over instead of matching everything.
  if (count < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (ranges[i].low() <= port && port <= ranges[i].high()) return true;
  }
  return false;
}

// Tests 5 to 13 of both filter tests: ports, then the TCP flags one by one.
bool matchesPortsAndTcpFlags(const char* function, const Mivo::TcpHdr& tcp, const Mivo::UdpHdr& udp,
                             const Acl::IpFilterBase& filter) {
  const Ports ports = packetPorts(tcp, udp);
  if (!matchesPortSpec(ports.source, filter.sport())) {
    SIMULATOR_TRACE(9, function,
                    "Source port " << ports.source << " doesn't match " << filter.sport());
    return false;
  }
  if (!matchesPortSpec(ports.destination, filter.dport())) {
    SIMULATOR_TRACE(
        9, function,
        "Destination port " << ports.destination << " doesn't match " << filter.dport());
    return false;
  }
  const uint32_t flags = filter.tcpFlags();
  // Returns before the TCP check below, so a rule without flags can still match UDP and other
  // packets.
  if (flags == 0) return true;
  // Has to come before the loop, which reads the flags from the TCP header.
  if (!tcp) {
    SIMULATOR_TRACE(9, function, "Non-TCP packet doesn't match TCP flags");
    return false;
  }
  // Ties a bit of the rule's flag mask to the header accessor that reads the same flag, and to the
  // name used in the trace.
  struct FlagTest {
    uint32_t bit;
    bool (Mivo::TcpHdr::*carried)() const;
    const char* name;
  };
  static constexpr FlagTest kFlags[] = {
      {Acl::IpFilterBase::tcpFin, &Mivo::TcpHdr::fin, "fin"},
      {Acl::IpFilterBase::tcpSyn, &Mivo::TcpHdr::syn, "syn"},
      {Acl::IpFilterBase::tcpRst, &Mivo::TcpHdr::rst, "rst"},
      {Acl::IpFilterBase::tcpPsh, &Mivo::TcpHdr::psh, "psh"},
      {Acl::IpFilterBase::tcpAck, &Mivo::TcpHdr::ack, "ack"},
      {Acl::IpFilterBase::tcpUrg, &Mivo::TcpHdr::urg, "urg"},
  };
  for (const FlagTest& flag : kFlags) {
    // Only the flags the rule asks for are checked; others in the packet are ignored. A rule with
    // just tcpSyn matches both a SYN and a SYN+ACK, while one with tcpSyn and tcpAck rejects the
    // plain SYN.
    if ((flags & flag.bit) != 0 && !(tcp.*flag.carried)()) {
      SIMULATOR_TRACE(9, function, "Packet without " << flag.name << " bit set doesn't match");
      return false;
    }
  }
  return true;
}

// Tests 14 and 15: a protocol-6 rule asking for a tracked or established
// connection needs a TCP packet carrying ACK or RST.
bool matchesEstablished(const char* function, const Mivo::TcpHdr& tcp, uint8_t protocol,
                        bool wanted, const char* nonTcpText) {
  // protocol is the rule's, not the packet's: a rule with protocol 0 skips this test even when
  // wanted is set.
  if (protocol != kProtoTcp || !wanted) return true;
  // A matching protocol number doesn't prove that the caller passed a TCP header, so this is
  // checked before the flags are read.
  if (!tcp) {
    SIMULATOR_TRACE(9, function, nonTcpText);
    return false;
  }
  // The opening SYN of a connection has neither bit and fails; the SYN+ACK that answers it passes
  // on its ACK.
  if (!tcp.ack() && !tcp.rst()) {
    SIMULATOR_TRACE(9, function, "Packet with neither ACK nor RST bits set doesn't match");
    return false;
  }
  return true;
}

// Tests 16 to 18: ICMP (ICMPv6) type and code. `Hdr` is IcmpHdr or Icmp6Hdr;
// `Print` turns the packet's type or code into its trace form.
template <class Hdr, class Print>
bool matchesIcmp(const char* function, const Hdr& icmp, const Acl::IpFilterBase& filter,
                 Print print) {
  const uint16_t type = filter.icmpType();
  // With any type accepted, the rule's code is not looked at either, and the packet need not be
  // ICMP.
  if (type == Acl::IpFilterBase::icmpAny) return true;
  if (!icmp) {
    SIMULATOR_TRACE(9, function, "Non-ICMP packet doesn't match");
    return false;
  }
  if (type != icmp.type().value()) {
    SIMULATOR_TRACE(9, function, "ICMP type " << print(icmp.type()) << " doesn't match " << type);
    return false;
  }
  const uint16_t code = filter.icmpCode();
  // Reached only when the types are equal. A rule for type 3, code 1 rejects a packet of type 3,
  // code 3 here; with icmpAny as its code it accepts both.
  if (code != Acl::IpFilterBase::icmpAny && code != icmp.code().value()) {
    SIMULATOR_TRACE(9, function, "ICMP code " << print(icmp.code()) << " doesn't match " << code);
    return false;
  }
  return true;
}

// All criteria must hold. Both matchesIpAcl and matchesIpRule end up here, so a change to a
// criterion affects the walk and the single-rule test alike.
bool matchesIpFilter(const Mivo::IpHdr& ip, const Mivo::IcmpHdr& icmp, const Mivo::TcpHdr& tcp,
                     const Mivo::UdpHdr& udp, const Acl::IpFilter& filter) {
  const char* const function = __func__;
  const uint8_t protocol = filter.protocol();
  // Protocol 0 in the rule stands for any protocol.
  if (protocol != 0 && protocol != ip.protocol().value()) {
    ACL_TRACE(9, "Protocol " << ip.protocol() << " doesn't match " << unsigned{protocol});
    return false;
  }
  if (!filter.source().contains(ip.src())) {
    ACL_TRACE(9, "Source " << ip.src() << " doesn't match " << filter.source());
    return false;
  }
  if (!filter.destination().contains(ip.dst())) {
    ACL_TRACE(9, "Destination " << ip.dst() << " doesn't match " << filter.destination());
    return false;
  }
  // Offset 0 belongs to unfragmented packets as well as to head fragments, so a fragments rule
  // matches only the later pieces of a packet.
  if (filter.fragments() && ip.fragmentOffset() == 0) {
    ACL_TRACE(9, "Head fragment doesn't match");
    return false;
  }
  if (!matchesPortsAndTcpFlags(function, tcp, udp, filter)) return false;
  // tracked and established are one condition here: either asks for ACK or RST.
  if (!matchesEstablished(function, tcp, protocol, filter.tracked() || filter.established(),
                          "Non-TCP packet doesn't match tracked/established")) {
    return false;
  }
  if (!matchesIcmp(function, icmp, filter, [](const auto& v) { return v; })) return false;
  ACL_TRACE(9, "Packet matches all IP conditions");
  return true;
}

// Operator 3 is "less than", as the ACL model names it.
bool matchesHopLimit(uint8_t hopLimit, const Acl::TtlSpec& ttl) {
  // The comparisons are strict: against a value of 64, operGt takes 65 but not 64. A spec with any
  // other operator sets no condition.
  switch (ttl.oper()) {
    case Acl::TtlSpec::operEq:
      return hopLimit == ttl.value();
    case Acl::TtlSpec::operGt:
      return hopLimit > ttl.value();
    case Acl::TtlSpec::operLt:
      return hopLimit < ttl.value();
    case Acl::TtlSpec::operNeq:
      return hopLimit != ttl.value();
    default:
      return true;
  }
}

// Follows the IP test's order, with a hop-limit test in place of the fragments test, and with
// established alone asking for ACK or RST.
bool matchesIp6Filter(const Mivo::Ip6Hdr& ip6, const Mivo::Icmp6Hdr& icmp6, const Mivo::TcpHdr& tcp,
                      const Mivo::UdpHdr& udp, const Acl::Ip6Filter& filter) {
  const char* const function = __func__;
  const uint8_t protocol = filter.protocol();
  const uint8_t nextHeader = ip6.nextHeader().value();
  if (protocol != 0 && protocol != nextHeader) {
    ACL_TRACE(9, "Protocol " << unsigned{nextHeader} << " doesn't match " << unsigned{protocol});
    return false;
  }
  if (!filter.source().contains(ip6.src())) {
    ACL_TRACE(9, "Source " << ip6.src() << " doesn't match " << filter.source());
    return false;
  }
  if (!filter.destination().contains(ip6.dst())) {
    ACL_TRACE(9, "Destination " << ip6.dst() << " doesn't match " << filter.destination());
    return false;
  }
  if (!matchesHopLimit(ip6.hopLimit(), filter.ttl())) {
    ACL_TRACE(9, "Hop-Limit " << unsigned{ip6.hopLimit()} << " doesn't match " << filter.ttl());
    return false;
  }
  if (!matchesPortsAndTcpFlags(function, tcp, udp, filter)) return false;
  if (!matchesEstablished(function, tcp, protocol, filter.established(),
                          "Non-TCP packet doesn't match established")) {
    return false;
  }
  // The value is widened to unsigned so that a byte-sized type or code is traced as a number, not
  // as a character.
  if (!matchesIcmp(function, icmp6, filter, [](const auto& v) { return unsigned{v.value()}; })) {
    return false;
  }
  ACL_TRACE(9, "Packet matches all IPv6 conditions");
  return true;
}

// Compares the 48-bit addresses in three 16-bit words, looking only at bits set in the mask. The
// mask is applied to both sides, so stray bits in the rule's value do no harm: with mask ff00,
// words 12ff and 1234 both become 1200 and match. An all-zero mask matches any address.
bool matchesEthAddrWithMask(const Mivo::EthAddr& addr, const Mivo::EthAddr& value,
                            const Mivo::EthAddr& mask) {
  for (size_t word = 0; word < 3; ++word) {
    if ((addr.word(word) & mask.word(word)) != (value.word(word) & mask.word(word))) return false;
  }
  return true;
}

// The addresses are tested before the EtherType, and each is compared under its own mask.
bool matchesMacFilter(const Mivo::EthHdr& eth, const Mivo::Eth8021QHdr& tag,
                      const Acl::MacFilter& filter) {
  const Mivo::EthAddr source = eth.src();
  if (!matchesEthAddrWithMask(source, filter.sourceAddr(), filter.sourceMask())) {
    ACL_TRACE(9, "Source " << source << " doesn't match " << filter.sourceAddr() << "/"
                           << filter.sourceMask());
    return false;
  }
  const Mivo::EthAddr destination = eth.dst();
  if (!matchesEthAddrWithMask(destination, filter.destinationAddr(), filter.destinationMask())) {
    ACL_TRACE(9, "Destination " << destination << " doesn't match " << filter.destinationAddr()
                                << "/" << filter.destinationMask());
    return false;
  }
  // Only one tag is looked at: a tagged frame is tested by what it carries.
  const uint16_t etherType = tag ? tag.etherType().value() : eth.etherType().value();
  // For an 802.1Q-tagged IPv4 frame the Ethernet header says 0x8100, but the value compared here
  // is the tag's 0x0800, so one rule covers tagged and untagged frames.
  if (filter.etherType() != Acl::MacFilter::etherTypeAny && filter.etherType() != etherType) {
    ACL_TRACE(9, "EtherType " << etherType << " doesn't match " << filter.etherType());
    return false;
  }
  ACL_TRACE(9, "Packet matches all MAC conditions");
  return true;
}

}  // namespace

namespace Vantor {

// acl and rule must not be null: acl is dereferenced at once, and *rule is written whether or not
// a rule matches.
bool matchesIpAcl(const Mivo::IpHdr& ip, const Mivo::IcmpHdr& icmp, const Mivo::TcpHdr& tcp,
                  const Mivo::UdpHdr& udp, const Zel::PtrConst<Acl::AclConfig>& acl,
                  Acl::IpRuleConfig* rule) {
  ACL_TRACE(8, "matchesIpAcl( " << acl->fullName() << " )");
  // firstMatch reads only the IP rule table; identifiers missing from it would be tested as the
  // default rule, so the ACL has to be of the IP type.
  ZEL_ASSERT(acl->type() == Acl::ip());
  // The lambda captures the headers by reference, which is enough because firstMatch calls it only
  // before returning.
  return firstMatch<IpFamily>(*acl, rule, [&](const Acl::IpFilter& filter) {
    return matchesIpFilter(ip, icmp, tcp, udp, filter);
  });
}

// Same contract as matchesIpAcl, for an ACL of type ipv6: true with the matching rule copied out,
// or false with a default rule.
bool matchesIp6Acl(const Mivo::Ip6Hdr& ip6, const Mivo::Icmp6Hdr& icmp6, const Mivo::TcpHdr& tcp,
                   const Mivo::UdpHdr& udp, const Zel::PtrConst<Acl::AclConfig>& acl,
                   Acl::Ip6RuleConfig* rule) {
  ACL_TRACE(8, "matchesIp6Acl( " << acl->fullName() << " )");
  ZEL_ASSERT(acl->type() == Acl::ipv6());
  return firstMatch<Ip6Family>(*acl, rule, [&](const Acl::Ip6Filter& filter) {
    return matchesIp6Filter(ip6, icmp6, tcp, udp, filter);
  });
}

// Takes a single tag header, which may be absent; the output rule is set as in the other two entry
// points.
bool matchesMacAcl(const Mivo::EthHdr& eth, const Mivo::Eth8021QHdr& tag,
                   const Zel::PtrConst<Acl::AclConfig>& acl, Acl::MacRuleConfig* rule) {
  ACL_TRACE(8, "matchesMacAcl( " << acl->fullName() << " )");
  ZEL_ASSERT(acl->type() == Acl::mac());
  return firstMatch<MacFamily>(
      *acl, rule, [&](const Acl::MacFilter& filter) { return matchesMacFilter(eth, tag, filter); });
}

// Tests one rule by itself, without an ACL: no sequence order, no type assert and no output rule.
// The answer equals the one the ACL walk would get for the same filter.
bool matchesIpRule(const Mivo::IpHdr& ip, const Mivo::IcmpHdr& icmp, const Mivo::TcpHdr& tcp,
                   const Mivo::UdpHdr& udp, const Acl::IpRuleConfig& rule) {
  return matchesIpFilter(ip, icmp, tcp, udp, rule.filter());
}

bool matchesIp6Rule(const Mivo::Ip6Hdr& ip6, const Mivo::Icmp6Hdr& icmp6, const Mivo::TcpHdr& tcp,
                    const Mivo::UdpHdr& udp, const Acl::Ip6RuleConfig& rule) {
  return matchesIp6Filter(ip6, icmp6, tcp, udp, rule.filter());
}

bool matchesMacRule(const Mivo::EthHdr& eth, const Mivo::Eth8021QHdr& tag,
                    const Acl::MacRuleConfig& rule) {
  return matchesMacFilter(eth, tag, rule.filter());
}

}  // namespace Vantor

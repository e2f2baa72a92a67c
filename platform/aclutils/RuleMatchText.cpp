#include "aclutils/RuleMatchText.h"

#include <array>
#include <cstdint>
#include <span>

#include "acl/PortSpecToRanges.h"
#include "mivo/Ip6Addr.h"
#include "zel/Exception.h"

namespace AclUtils {

namespace {

using Acl::IpFilterBase;

constexpr uint8_t kIcmp = 1;
constexpr uint8_t kTcp = 6;
constexpr uint8_t kUdp = 17;
constexpr uint8_t kIcmp6 = 58;
constexpr uint32_t kNamedTcpFlags = 0x3f;
// A multiport match holds 15 ports; a range takes two of them.
constexpr uint32_t kMultiportSlots = 15;
constexpr uint32_t kRangeRoom = Acl::PortSpec::maxPorts + 1;
constexpr uint16_t kMaxPort = 0xffff;

std::string num(unsigned value) { return std::to_string(value); }

[[noreturn]] void refuse(const std::string& why) { Zel::throwRangeException(why); }

// Appends the decimal digits of a value below 1000.
void appendSmall(std::string& text, unsigned value) {
  if (value >= 100) text += static_cast<char>('0' + value / 100);
  if (value >= 10) text += static_cast<char>('0' + value / 10 % 10);
  text += static_cast<char>('0' + value % 10);
}

// Dotted quad, written directly: every rule of a large ACL has addresses,
// and a formatted print of each costs more than the rest of its line.
void appendDottedQuad(std::string& text, uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    appendSmall(text, (address >> shift) & 0xff);
    if (shift > 0) text += '.';
  }
}

// The kernel keeps an address masked, so the masked form is what reads back.
std::string ipv4AddressOption(const char* option, const Mivo::IpAddrWithFullMask& addr) {
  const uint32_t mask = addr.mask().value();
  if (mask == 0) return {};
  const int length = addr.prefixLength();
  std::string text;
  text.reserve(40);
  text += ' ';
  text += option;
  text += ' ';
  appendDottedQuad(text, addr.address().value() & mask);
  text += '/';
  if (length >= 0) {
    appendSmall(text, static_cast<unsigned>(length));
  } else {
    appendDottedQuad(text, mask);
  }
  return text;
}

std::string ipv6AddressOption(const char* option, const Mivo::Ip6AddrWithMask& addr) {
  const uint32_t length = addr.maskLen();
  if (length == 0) return {};
  std::array<uint8_t, Mivo::Ip6Addr::size> bytes{};
  for (uint32_t i = 0; i < bytes.size(); ++i) {
    const uint32_t before = i * 8;  // mask bits that cover the bytes before this one
    uint8_t keep = 0xff;
    if (length <= before) {
      keep = 0;
    } else if (length < before + 8) {
      keep = static_cast<uint8_t>(0xff << (8 - (length - before)));
    }
    bytes[i] = addr.address().byte(i) & keep;
  }
  return std::string(" ") + option + " " + Mivo::Ip6Addr::fromBytes(bytes.data()).stringValue() +
         "/" + num(length);
}

std::string addressOptions(const Acl::RuleConfig& rule) {
  if (rule.aclType() == Acl::AclType::ipv6) {
    const Acl::Ip6Filter& f = rule.ip6Filter();
    return ipv6AddressOption("-s", f.source()) + ipv6AddressOption("-d", f.destination());
  }
  const Acl::IpFilter& f = rule.ipFilter();
  return ipv4AddressOption("-s", f.source()) + ipv4AddressOption("-d", f.destination());
}

// Criteria that no kernel rule can carry, and IPv6 next headers that the
// kernel steps over while it looks for the upper-layer protocol.
void checkExpressible(const IpFilterBase& f, bool ipv6) {
  if (f.tni() != 0) refuse("tni " + num(f.tni()) + " cannot be matched by a kernel rule");
  if (f.vni() != 0) refuse("vni " + num(f.vni()) + " cannot be matched by a kernel rule");
  if (!ipv6) return;
  switch (f.protocol()) {
    case 43:
    case 44:
    case 51:
    case 59:
    case 60:
      refuse("next header " + num(f.protocol()) +
             " is an extension header, which a kernel rule cannot match as protocol");
    default:
      break;
  }
}

// Protocol 0 admits every protocol, but TCP flags and an ICMP type hold only
// for packets that carry that header: such a rule is a rule of that protocol.
uint8_t effectiveProtocol(const IpFilterBase& f, bool ipv6) {
  const bool flags = f.tcpFlags() != 0;
  const bool icmp = f.icmpType() != IpFilterBase::icmpAny;
  if (f.protocol() != 0) return f.protocol();
  if (flags && icmp) refuse("TCP flags and an ICMP type together match no packet");
  if (flags) return kTcp;
  if (icmp) return ipv6 ? kIcmp6 : kIcmp;
  return 0;
}

std::string protocolOption(uint8_t proto, bool ipv6) {
  if (proto == 0) return {};
  if (proto == kTcp) return " -p tcp";
  if (proto == kUdp) return " -p udp";
  if (proto == kIcmp && !ipv6) return " -p icmp";
  if (proto == kIcmp6 && ipv6) return " -p ipv6-icmp";
  return " -p " + num(proto);
}

// One port criterion as admitted ranges, or as excluded ranges when negated.
struct PortCriterion {
  bool present = false;
  bool negated = false;
  std::array<Acl::PortRange, kRangeRoom> ranges{};
  uint32_t count = 0;

  bool full(uint32_t i) const { return ranges[i].low() == 0 && ranges[i].high() == kMaxPort; }
  // One range other than the whole port space: the tcp / udp match holds it.
  // The whole space only stands in a negation, which iptables-save would
  // print without its "!" in the tcp / udp match, so multiport carries it.
  bool single() const { return count == 1 && !full(0); }
};

PortCriterion portCriterion(const Acl::PortSpec& spec) {
  PortCriterion c;
  if (spec.oper() == Acl::PortOper::any) return c;
  int32_t n = 0;
  if (spec.oper() == Acl::PortOper::neq) {
    std::array<uint16_t, Acl::PortSpec::maxPorts> ports{};
    for (uint32_t i = 0; i < spec.ports(); ++i) ports[i] = spec.port(i);
    const auto listed = Acl::PortSpec::eq(std::span<const uint16_t>(ports.data(), spec.ports()));
    n = Acl::portSpecToRanges(c.ranges.data(), kRangeRoom, listed);
    ZEL_ASSERT(n > 0);
    c.negated = true;
  } else {
    n = Acl::portSpecToRanges(c.ranges.data(), kRangeRoom, spec);
    if (n == 0) return c;
    if (n < 0) {
      // Nothing admitted (gt 65535, lt 0): outside the whole port space.
      n = 1;
      c.ranges[0] = Acl::PortRange(0, kMaxPort);
      c.negated = true;
    } else if (n == 1 && c.full(0)) {
      return c;  // every port: no criterion, as for any
    }
  }
  c.present = true;
  c.count = static_cast<uint32_t>(n);
  return c;
}

std::string rangeText(const Acl::PortRange& r) {
  return r.low() == r.high() ? num(r.low()) : num(r.low()) + ":" + num(r.high());
}

std::string multiportList(const PortCriterion& c) {
  std::string list;
  uint32_t slots = 0;
  for (uint32_t i = 0; i < c.count; ++i) {
    slots += c.ranges[i].low() == c.ranges[i].high() ? 1 : 2;
    list += (i == 0 ? "" : ",") + rangeText(c.ranges[i]);
  }
  if (slots > kMultiportSlots) {
    refuse("port criterion " + list + " needs " + num(slots) + " multiport entries, more than 15");
  }
  return list;
}

// `name` is "sport" or "dport": single ranges join the tcp / udp match,
// several ranges get a multiport match of their own.
void addPortOptions(const PortCriterion& c, const char* name, std::string& single,
                    std::string& multi) {
  if (!c.present) return;
  const std::string negation = c.negated ? " !" : "";
  if (c.single()) {
    single += negation + " --" + name + " " + rangeText(c.ranges[0]);
  } else {
    multi += " -m multiport" + negation + " --" + name + "s " + multiportList(c);
  }
}

std::string tcpFlagNames(uint32_t flags) {
  static constexpr std::pair<uint32_t, const char*> kNames[] = {
      {IpFilterBase::tcpFin, "FIN"}, {IpFilterBase::tcpSyn, "SYN"}, {IpFilterBase::tcpRst, "RST"},
      {IpFilterBase::tcpPsh, "PSH"}, {IpFilterBase::tcpAck, "ACK"}, {IpFilterBase::tcpUrg, "URG"}};
  std::string names;
  for (const auto& [bit, name] : kNames) {
    if (flags & bit) names += (names.empty() ? "" : ",") + std::string(name);
  }
  return names;
}

// Ports, TCP flags and established: the tcp / udp match and multiport.
std::string transportOptions(const IpFilterBase& f, uint8_t proto, bool ipv6, bool fragments) {
  const PortCriterion sport = portCriterion(f.sport());
  const PortCriterion dport = portCriterion(f.dport());
  if (sport.present || dport.present) {
    if (proto != kTcp && proto != kUdp) {
      refuse("port criteria need protocol tcp (6) or udp (17), not " + num(f.protocol()));
    }
    if (fragments) refuse("port criteria cannot apply to non-first fragments");
  }
  if (f.tcpFlags() != 0 && proto != kTcp) {
    refuse("TCP flags need protocol tcp (6), not " + num(f.protocol()));
  }
  // IPv4 tracked has the meaning of established; both bind protocol-6 rules only.
  bool established = f.protocol() == kTcp && (f.established() || (!ipv6 && f.tracked()));
  const uint32_t flags = f.tcpFlags() & kNamedTcpFlags;
  if (flags & (IpFilterBase::tcpAck | IpFilterBase::tcpRst)) established = false;  // implied

  std::string single;
  std::string multi;
  addPortOptions(sport, "sport", single, multi);
  addPortOptions(dport, "dport", single, multi);
  if (flags != 0) {
    single += " --tcp-flags " + tcpFlagNames(flags) + " " + tcpFlagNames(flags);
  } else if (established) {
    single += " ! --tcp-flags RST,ACK NONE";
    established = false;
  }
  std::string text;
  // Flag bits above URG alone still demand a TCP header: a bare tcp match.
  if (!single.empty() || f.tcpFlags() != 0) {
    text = (proto == kTcp ? " -m tcp" : " -m udp") + single;
  }
  text += multi;
  if (established) text += " -m tcp ! --tcp-flags RST,ACK NONE";
  return text;
}

std::string icmpOption(const IpFilterBase& f, uint8_t proto, bool ipv6) {
  const uint16_t type = f.icmpType();
  if (type == IpFilterBase::icmpAny) return {};
  if (ipv6 && proto != kIcmp6) {
    refuse("an ICMPv6 type needs protocol ipv6-icmp (58), not " + num(f.protocol()));
  }
  if (!ipv6 && proto != kIcmp) {
    refuse("an ICMP type needs protocol icmp (1), not " + num(f.protocol()));
  }
  if (type > 255) refuse("ICMP type " + num(type) + " is above 255");
  // The IPv4 icmp match takes type 255 for every type.
  if (!ipv6 && type == 255) {
    refuse("ICMP type 255 cannot be matched: the kernel reads it as any type");
  }
  const uint16_t code = f.icmpCode();
  if (code != IpFilterBase::icmpAny && code > 255) {
    refuse("ICMP code " + num(code) + " is above 255");
  }
  std::string text = ipv6 ? " -m icmp6 --icmpv6-type " : " -m icmp --icmp-type ";
  text += num(type);
  if (code != IpFilterBase::icmpAny) text += "/" + num(code);
  return text;
}

std::string ttlOption(const Acl::TtlSpec& ttl, bool ipv6) {
  const std::string m = ipv6 ? "hl" : "ttl";
  const std::string value = num(ttl.value());
  switch (ttl.oper()) {
    case Acl::TtlSpec::operAny:
      return {};
    case Acl::TtlSpec::operEq:
      return " -m " + m + " --" + m + "-eq " + value;
    case Acl::TtlSpec::operGt:
      return " -m " + m + " --" + m + "-gt " + value;
    case Acl::TtlSpec::operLt:
      return " -m " + m + " --" + m + "-lt " + value;
    case Acl::TtlSpec::operNeq:
      return " -m " + m + " ! --" + m + "-eq " + value;
    default:
      break;
  }
  refuse(std::string(ipv6 ? "hop-limit" : "TTL") + " operator " + std::to_string(ttl.oper()) +
         " is not known");
}

}  // namespace

std::string ruleMatchText(const Acl::RuleConfig& rule, std::string_view interfaceOption) {
  const bool ipv6 = rule.aclType() == Acl::AclType::ipv6;
  const IpFilterBase& f = rule.filterBase();
  checkExpressible(f, ipv6);
  std::string text = addressOptions(rule);
  text += interfaceOption;
  const uint8_t proto = effectiveProtocol(f, ipv6);
  text += protocolOption(proto, ipv6);
  const bool fragments = !ipv6 && rule.ipFilter().fragments();
  if (fragments) text += " -f";
  text += transportOptions(f, proto, ipv6, fragments);
  text += icmpOption(f, proto, ipv6);
  text += ttlOption(f.ttl(), ipv6);
  return text;
}

}  // namespace AclUtils

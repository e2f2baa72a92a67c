/*
 * Turns one JSON rule of an ACL into a typed rule configuration, refusing values and combinations
 * that cannot stand and warning about some that match other than they seem to. RuleReader::read
 * picks the parser of the family. The IPv4 and IPv6 parsers read their addresses, then hand the
 * shared criteria to readBase, which ends in checkProtocolFit; the MAC parser reads its own
 * fields. Action and log are added last, in one place for the three families. Errors leave through
 * JsonReader::fail, which the code relies on not to return. Nothing is kept between rules: the
 * functions share only constant tables.
 */
#include "statefile/RuleReader.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "acl/IpFilterBase.h"
#include "acl/PortSpec.h"
#include "acl/TtlSpec.h"
#include "mivo/Ip6AddrWithMask.h"
#include "mivo/IpAddrWithFullMask.h"

namespace StateFile {

namespace {

// One row of a name table. The value is a protocol number, a flag bit or an operator's enum value,
// widened to 32 bits so that one pair of helpers serves the four tables.
struct NamedValue {
  std::string_view name;
  uint32_t value;
};

// Names are compared exactly, so "TCP" is unknown. A protocol without a name here can still be
// given by number. protocolText reads the table the other way, from number to name.
constexpr NamedValue kProtocols[] = {
    {"icmp", 1}, {"igmp", 2},    {"tcp", 6},   {"udp", 17},  {"gre", 47},   {"esp", 50},
    {"ahp", 51}, {"icmpv6", 58}, {"ospf", 89}, {"pim", 103}, {"vrrp", 112}, {"sctp", 132},
};
constexpr NamedValue kTcpFlags[] = {
    {"fin", Acl::IpFilterBase::tcpFin}, {"syn", Acl::IpFilterBase::tcpSyn},
    {"rst", Acl::IpFilterBase::tcpRst}, {"psh", Acl::IpFilterBase::tcpPsh},
    {"ack", Acl::IpFilterBase::tcpAck}, {"urg", Acl::IpFilterBase::tcpUrg},
};
// portSpec casts the value back to Acl::PortOper, so each row must hold an enumerator of that
// type.
constexpr NamedValue kPortOpers[] = {
    {"any", uint32_t(Acl::PortOper::any)}, {"eq", uint32_t(Acl::PortOper::eq)},
    {"neq", uint32_t(Acl::PortOper::neq)}, {"gt", uint32_t(Acl::PortOper::gt)},
    {"lt", uint32_t(Acl::PortOper::lt)},   {"range", uint32_t(Acl::PortOper::range)},
};
constexpr NamedValue kTtlOpers[] = {
    {"any", uint32_t(Acl::TtlSpec::operAny)}, {"eq", uint32_t(Acl::TtlSpec::operEq)},
    {"gt", uint32_t(Acl::TtlSpec::operGt)},   {"lt", uint32_t(Acl::TtlSpec::operLt)},
    {"neq", uint32_t(Acl::TtlSpec::operNeq)},
};

// The array reference lets the compiler deduce the table's size, so a new row needs no other
// change. The result points into the constant table and stays valid; it is null for an unknown
// name.
template <size_t N>
const NamedValue* findName(const NamedValue (&table)[N], std::string_view name) {
  for (const NamedValue& entry : table) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Builds the list for error messages from the table itself, so the names offered are the names
// accepted.
template <size_t N>
std::string namesOf(const NamedValue (&table)[N]) {
  std::string names;
  for (const NamedValue& entry : table)
    names += (names.empty() ? "" : ", ") + std::string(entry.name);
  return names;
}

// The words are views into the caller's text, which must outlive them. Only the space separates:
// runs of spaces yield no empty words, and a tab stays part of its word.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    size_t end = pos;
    while (end < text.size() && text[end] != ' ') ++end;
    if (end > pos) out.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

// "any", "eq 22 80", "neq 1", "gt 1023", "lt 1024", "range 1000 2000" (or
// "range 1000-2000"), or a bare port number.
Acl::PortSpec portSpec(const JsonReader& value) {
  if (value.isNumber()) {
    const uint16_t port = uint16_t(value.unsignedIn(0, 65535, "port"));
    return Acl::PortSpec::eq({port});
  }
  // Kept in a local because the words below point into it.
  const std::string text = value.text();
  std::vector<std::string_view> parts = words(text);
  if (parts.empty()) value.fail("empty port specification");
  const NamedValue* oper = findName(kPortOpers, parts[0]);
  if (!oper) {
    value.fail("unknown port operator " + JsonReader::quoted(parts[0]) + " (" +
               namesOf(kPortOpers) + ")");
  }
  // Only "range" with a single word after it is split at a dash: "range 1000-2000" becomes
  // "range", "1000", "2000", the same three parts as the form with a space. "eq 22-80" is not
  // split, and its "22-80" goes to decimalIn as one word.
  if (parts.size() == 2 && oper->value == uint32_t(Acl::PortOper::range)) {
    const std::string_view token = parts[1];
    const size_t dash = token.find('-');
    if (dash != std::string_view::npos) {
      parts[1] = token.substr(0, dash);
      parts.push_back(token.substr(dash + 1));
    }
  }
  std::vector<uint16_t> ports;
  for (size_t i = 1; i < parts.size(); ++i) {
    ports.push_back(uint16_t(value.decimalIn(parts[i], 0, 65535, "port")));
  }
  // The number of ports is not compared with the operator here: a bare "eq" reaches PortSpec::of
  // with an empty list, inside guard.
  return value.guard([&] { return Acl::PortSpec::of(Acl::PortOper(oper->value), ports); });
}

// "any", "eq 64", "gt 1", "lt 255", "neq 3", or a bare value (eq).
Acl::TtlSpec ttlSpec(const JsonReader& value, const char* what) {
  if (value.isNumber()) {
    return Acl::TtlSpec(Acl::TtlSpec::operEq, uint8_t(value.unsignedIn(0, 255, what)));
  }
  const std::string text = value.text();
  const std::vector<std::string_view> parts = words(text);
  // An empty text has no first word to look up; it takes the same error path as an unknown
  // operator.
  const NamedValue* oper = parts.empty() ? nullptr : findName(kTtlOpers, parts[0]);
  if (!oper) value.fail("expected 'any' or an operator (eq, gt, lt, neq) and a value");
  if (oper->value == uint32_t(Acl::TtlSpec::operAny)) {
    if (parts.size() != 1) value.fail("'any' takes no value");
    // The default-constructed spec stands for "any", the same as a rule that leaves the field out.
    return Acl::TtlSpec();
  }
  // Unlike a port operator, a TTL operator takes exactly one value: "eq 64 65" is refused, and so
  // is "eq".
  if (parts.size() != 2) value.fail("expected one value after " + JsonReader::quoted(parts[0]));
  return Acl::TtlSpec(int32_t(oper->value), uint8_t(value.decimalIn(parts[1], 0, 255, what)));
}

// Accepts the flags as one number or as an array of names. The names are joined with OR, so order
// and repeats do not matter: ["syn", "ack", "syn"] equals ["ack", "syn"]. An empty array gives 0,
// which checkProtocolFit takes as no flag criterion.
uint32_t tcpFlags(const JsonReader& value) {
  if (value.isNumber()) return uint32_t(value.unsignedIn(0, 0x3F, "tcpFlags"));
  uint32_t flags = 0;
  value.forEachElement([&](const JsonReader& element) {
    const std::string name = element.text();
    const NamedValue* flag = findName(kTcpFlags, name);
    if (!flag)
      element.fail("unknown TCP flag " + JsonReader::quoted(name) + " (" + namesOf(kTcpFlags) +
                   ")");
    flags |= flag->value;
  });
  return flags;
}

// Serves both the type and the code. 255 passes here, since it is a legal code; checkProtocolFit
// refuses it later as an IPv4 type.
uint16_t icmpValue(const JsonReader& value) {
  if (value.isString() && value.text() == "any") return Acl::IpFilterBase::icmpAny;
  if (!value.isNumber()) value.fail("expected 'any' or a number 0-255");
  return uint16_t(value.unsignedIn(0, 255));
}

// The kind is tested first, so a number or an array is never read as text.
bool isAny(const JsonReader& value) { return value.isString() && value.text() == "any"; }

// An address with bits set past its prefix matches the whole prefix; most
// often one host (a /32) was meant.
void warnHostBits(const JsonReader& value, const std::string& text, const std::string& taken) {
  value.warn("address " + JsonReader::quoted(text) + " has bits set past its prefix: it matches " +
             taken + " (one host is written without a prefix)");
}

Mivo::IpAddrWithFullMask ipv4Prefix(const JsonReader& value) {
  if (isAny(value)) return Mivo::IpAddrWithFullMask();
  const std::string text = value.text();
  const auto prefix = value.guard([&] { return Mivo::IpAddrWithFullMask(text); });
  const uint32_t network = prefix.address().value() & prefix.mask().value();
  if (network != prefix.address().value()) {
    const Mivo::IpAddr base(network);
    warnHostBits(value, text,
                 std::string(base.stringValue()) + "/" +
                     (prefix.contiguous() ? std::to_string(prefix.prefixLength())
                                          : std::string(prefix.mask().stringValue())));
  }
  // The address goes back as written, host bits included; the masked form serves only the warning.
  return prefix;
}

Mivo::Ip6AddrWithMask ipv6Prefix(const JsonReader& value) {
  if (isAny(value)) return Mivo::Ip6AddrWithMask();
  const std::string text = value.text();
  const auto prefix = value.guard([&] { return Mivo::Ip6AddrWithMask(text); });
  uint8_t bytes[Mivo::Ip6Addr::size];
  // Works on a copy: the loop clears host bits in it for the warning, while the returned prefix
  // keeps them.
  std::memcpy(bytes, prefix.address().data(), sizeof bytes);
  bool hostBits = false;
  for (size_t i = 0; i < sizeof bytes; ++i) {
    // The number of leading bits of byte i that the prefix covers. For /20, bytes 0 and 1 keep 8
    // bits, byte 2 keeps 20 - 16 = 4, and the others keep none. The second test also keeps the
    // unsigned subtraction from wrapping below zero.
    const uint32_t kept = prefix.maskLen() >= 8 * (i + 1) ? 8
                          : prefix.maskLen() > 8 * i      ? prefix.maskLen() - 8 * uint32_t(i)
                                                          : 0;
    // Shifting 0xff00 right by the kept bits moves that many ones into the low byte: 4 kept bits
    // give 0x0ff0, cut to 0xf0, and 0 kept bits give 0x00.
    const uint8_t mask = uint8_t(kept == 8 ? 0xff : (0xff00 >> kept) & 0xff);
    // Must look at the byte before the next line clears the bits it tests for.
    hostBits = hostBits || (bytes[i] & ~mask) != 0;
    bytes[i] &= mask;
  }
  if (hostBits) {
    warnHostBits(value, text,
                 std::string(Mivo::Ip6Addr::fromBytes(bytes).stringValue()) + "/" +
                     std::to_string(prefix.maskLen()));
  }
  return prefix;
}

// "any", "aa:bb:cc:dd:ee:ff" (every bit compared) or "address/mask".
void macMatch(const JsonReader& value, Mivo::EthAddr* addr, Mivo::EthAddr* mask) {
  if (isAny(value)) return;
  const std::string text = value.text();
  const size_t slash = text.find('/');
  // Without a slash, the substr up to npos is the whole text, so only the mask needs a case of its
  // own: all ones, which compares every bit.
  value.guard([&] {
    *addr = Mivo::EthAddr(std::string_view(text).substr(0, slash));
    *mask = slash == std::string::npos ? Mivo::EthAddr(0xFFFF, 0xFFFF, 0xFFFF)
                                       : Mivo::EthAddr(std::string_view(text).substr(slash + 1));
  });
}

uint32_t etherType(const JsonReader& value) {
  if (isAny(value)) return Acl::MacFilter::etherTypeAny;
  if (value.isNumber()) return uint32_t(value.unsignedIn(0, 0xFFFF, "etherType"));
  const std::string text = value.text();
  // At least three characters are needed, so "0x" without a digit is refused. Decimal text is
  // refused too: 2048 must be a JSON number, or be written "0x0800".
  if (text.size() < 3 || (text.compare(0, 2, "0x") != 0 && text.compare(0, 2, "0X") != 0)) {
    value.fail("expected 'any', a number or a hexadecimal text (\"0x0800\")");
  }
  uint32_t v = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) value.fail(JsonReader::quoted(text) + " is not a hexadecimal number");
    v = v * 16 + uint32_t(digit);
    // Checked after each digit, not at the end: the value is at most 0xFFFF before a step and
    // 0xFFFFF after it, so a long text cannot overflow 32 bits. Leading zeros do no harm:
    // "0x000800" gives 0x800.
    if (v > 0xFFFF)
      value.fail("etherType " + JsonReader::quoted(text) + " is out of range 0-0xffff");
  }
  return v;
}

// These four must agree with the rows of kProtocols, since checkProtocolFit compares them with the
// number read from there.
constexpr uint8_t kIcmp = 1;
constexpr uint8_t kTcp = 6;
constexpr uint8_t kUdp = 17;
constexpr uint8_t kIcmp6 = 58;

// Ends the refusals of checkProtocolFit, as in "ports apply to protocol tcp or udp only, not
// protocol gre". A number without a name in the table is printed as it is.
std::string protocolText(uint8_t protocol) {
  if (protocol == 0) return "any protocol";
  for (const NamedValue& entry : kProtocols) {
    if (entry.value == protocol) return "protocol " + std::string(entry.name);
  }
  return "protocol " + std::to_string(protocol);
}

// Some criteria hold only for packets of one protocol. Given for another,
// the kernel rule would be broader than the rule written (established or
// tracked without TCP match every packet of the protocol, an ICMP code
// without a type every ICMP packet) or could not be made at all (ports
// without TCP or UDP), so the rule is refused where it is written. Protocol
// 0 with TCP flags is a TCP rule, with an ICMP type an ICMP rule.
void checkProtocolFit(const JsonReader& rule, const Acl::IpFilterBase& f, bool ipv6) {
  const uint8_t icmp = ipv6 ? kIcmp6 : kIcmp;
  const char* icmpName = ipv6 ? "icmpv6" : "icmp";
  const bool hasIcmpType = f.icmpType() != Acl::IpFilterBase::icmpAny;
  const uint8_t written = f.protocol();
  // The protocol the rule amounts to, as opposed to the one written. TCP flags outrank an ICMP
  // type: with protocol 0 and both given, the rule counts as TCP and the ICMP type is refused
  // further down.
  uint8_t effective = written;
  if (written == 0 && f.tcpFlags() != 0) effective = kTcp;
  if (written == 0 && f.tcpFlags() == 0 && hasIcmpType) effective = icmp;
  // Fails on the field's own member, not on the rule, so the error belongs to the criterion that
  // does not fit. It names the written protocol, which is what the user sees in the file.
  auto refuse = [&](const char* field, const std::string& why) {
    rule.member(field).fail(why + ", not " + protocolText(written));
  };
  for (const char* field : {"sport", "dport"}) {
    const Acl::PortSpec& ports = std::string_view(field) == "sport" ? f.sport() : f.dport();
    // With protocol 0, ports pass only if TCP flags make the rule a TCP rule; ports alone are
    // refused, as they do not say whether TCP or UDP is meant.
    if (ports.oper() != Acl::PortOper::any && effective != kTcp && effective != kUdp) {
      refuse(field, "ports apply to protocol tcp or udp only");
    }
  }
  if (f.tcpFlags() != 0 && effective != kTcp) refuse("tcpFlags", "applies to protocol tcp only");
  // Tests the written protocol, not the effective one: established needs protocol tcp spelled out,
  // even where TCP flags already make a protocol 0 rule a TCP rule. The same holds for tracked.
  if (f.established() && written != kTcp) refuse("established", "applies to protocol tcp only");
  if (f.tracked()) {
    // Comes before the protocol test, so an IPv6 rule is told to use established whatever its
    // protocol. "tracked": false passes.
    if (ipv6) rule.member("tracked").fail("not consulted for IPv6 rules (use established)");
    if (written != kTcp) refuse("tracked", "applies to protocol tcp only");
  }
  if (hasIcmpType && effective != icmp) {
    refuse("icmpType", std::string("applies to protocol ") + icmpName + " only");
  }
  if (hasIcmpType && !ipv6 && f.icmpType() == 255) {
    rule.member("icmpType")
        .fail("ICMP type 255 cannot be matched: the kernel reads it as any type");
  }
  if (f.icmpCode() != Acl::IpFilterBase::icmpAny && !hasIcmpType) {
    rule.member("icmpCode").fail("needs an icmpType (without one, every code matches)");
  }
}

// The rules of the kernel leave out a rule with a criterion they cannot
// hold: its packets go on to the next rule, so a deny of them lets them pass.
std::string notInKernel(const std::string& why) {
  return why +
         ", so this rule is left out of the kernel rules: its packets go on to the next rule "
         "(what it denies passes)";
}

// The criteria IPv4 and IPv6 share; `ttlField` is "ttl" or "hopLimit".
void readBase(const JsonReader& rule, const char* ttlField, Acl::IpFilterBase* f) {
  // A criterion is set only if its member is present, so one left out keeps the default of the
  // filter.
  if (auto v = rule.member("protocol"); v.present()) f->protocolIs(RuleReader::protocol(v));
  if (auto v = rule.member(ttlField); v.present()) f->ttlIs(ttlSpec(v, ttlField));
  if (auto v = rule.member("sport"); v.present()) f->sportIs(portSpec(v));
  if (auto v = rule.member("dport"); v.present()) f->dportIs(portSpec(v));
  if (auto v = rule.member("tracked"); v.present()) f->trackedIs(v.flag());
  if (auto v = rule.member("tcpFlags"); v.present()) f->tcpFlagsIs(tcpFlags(v));
  if (auto v = rule.member("established"); v.present()) f->establishedIs(v.flag());
  if (auto v = rule.member("icmpType"); v.present()) f->icmpTypeIs(icmpValue(v));
  if (auto v = rule.member("icmpCode"); v.present()) f->icmpCodeIs(icmpValue(v));
  const uint32_t maxId = Acl::IpFilterBase::maxNetworkId;
  if (auto v = rule.member("tni"); v.present()) f->tniIs(uint32_t(v.unsignedIn(0, maxId, "tni")));
  if (auto v = rule.member("vni"); v.present()) f->vniIs(uint32_t(v.unsignedIn(0, maxId, "vni")));
  for (const char* field : {"tni", "vni"}) {
    // Zero counts as not set, so an explicit "vni": 0 brings no warning.
    if ((std::string_view(field) == "tni" ? f->tni() : f->vni()) == 0) continue;
    rule.member(field).warn(notInKernel(std::string("a kernel rule cannot match a ") + field));
  }
  // Runs only after the shared criteria are all in the filter, because it weighs them against each
  // other, whatever their order in the JSON. The field name doubles as the mark of the family:
  // "hopLimit" means IPv6.
  checkProtocolFit(rule, *f, std::string_view(ttlField) == "hopLimit");
}

Acl::IpRuleConfig ipRule(const JsonReader& rule) {
  // The list must also hold "id", "action" and "log", which are read elsewhere, by
  // RuleReader::read and withActionAndLog.
  rule.expectFields({"id", "action", "log", "protocol", "source", "destination", "sport", "dport",
                     "ttl", "tracked", "tcpFlags", "established", "icmpType", "icmpCode", "tni",
                     "vni", "fragments"});
  Acl::IpFilter f;
  if (auto v = rule.member("source"); v.present()) f.sourceIs(ipv4Prefix(v));
  if (auto v = rule.member("destination"); v.present()) f.destinationIs(ipv4Prefix(v));
  readBase(rule, "ttl", &f);
  if (auto v = rule.member("fragments"); v.present()) {
    f.fragmentsIs(v.flag());
    // "fragments": false asks for nothing special and stays silent; only a true value brings the
    // warning, and the rule is still returned.
    if (f.fragments()) {
      v.warn(notInKernel("the kernel rules take no rule of non-initial fragments only"));
    }
  }
  Acl::IpRuleConfig out;
  out.filterIs(f);
  return out;
}

Acl::Ip6RuleConfig ip6Rule(const JsonReader& rule) {
  // "tracked" is listed although IPv6 rules cannot use it: that lets checkProtocolFit answer with
  // its own message, which points to established. "ttl" and "fragments" are not IPv6 fields.
  rule.expectFields({"id", "action", "log", "protocol", "source", "destination", "sport", "dport",
                     "hopLimit", "tracked", "tcpFlags", "established", "icmpType", "icmpCode",
                     "tni", "vni"});
  Acl::Ip6Filter f;
  if (auto v = rule.member("source"); v.present()) f.sourceIs(ipv6Prefix(v));
  if (auto v = rule.member("destination"); v.present()) f.destinationIs(ipv6Prefix(v));
  readBase(rule, "hopLimit", &f);
  Acl::Ip6RuleConfig out;
  out.filterIs(f);
  return out;
}

Acl::MacRuleConfig macRule(const JsonReader& rule) {
  rule.expectFields(
      {"id", "action", "log", "source", "destination", "etherType", "mplsLabel", "mplsInnerLabel"});
  Acl::MacFilter f;
  Mivo::EthAddr addr, mask;
  if (auto v = rule.member("source"); v.present()) {
    macMatch(v, &addr, &mask);
    f.sourceAddrIs(addr);
    f.sourceMaskIs(mask);
  }
  if (auto v = rule.member("destination"); v.present()) {
    macMatch(v, &addr, &mask);
    f.destinationAddrIs(addr);
    f.destinationMaskIs(mask);
  }
  if (auto v = rule.member("etherType"); v.present()) f.etherTypeIs(etherType(v));
  const uint32_t maxLabel = Acl::MacFilter::maxMplsLabel;
  if (auto v = rule.member("mplsLabel"); v.present()) {
    f.mplsLabelIs(uint32_t(v.unsignedIn(0, maxLabel, "mplsLabel")));
  }
  if (auto v = rule.member("mplsInnerLabel"); v.present()) {
    f.mplsInnerLabelIs(uint32_t(v.unsignedIn(0, maxLabel, "mplsInnerLabel")));
  }
  Acl::MacRuleConfig out;
  out.filterIs(f);
  return out;
}

// Works for the three configuration types, which share actionIs and logIs. A member left out keeps
// the default of the configuration.
template <class R>
R withActionAndLog(R rule, const JsonReader& json) {
  if (auto v = json.member("action"); v.present()) rule.actionIs(RuleReader::action(v));
  if (auto v = json.member("log"); v.present()) rule.logIs(v.flag());
  return rule;
}

}  // namespace

// A number is cast to the enum as it stands, with no check that an enumerator has that value; only
// text is limited to the two names.
Acl::AclAction RuleReader::action(const JsonReader& value) {
  if (value.isNumber()) return Acl::AclAction(value.unsignedIn(0, UINT32_MAX, "action"));
  const std::string text = value.text();
  if (text == "permit") return Acl::AclAction::permit;
  if (text == "deny") return Acl::AclAction::deny;
  value.fail("unknown action " + JsonReader::quoted(text) + " (permit, deny or a number)");
}

// Also called by readBase for the "protocol" member. The number 0 is accepted and means any
// protocol; it has no name in the table.
uint8_t RuleReader::protocol(const JsonReader& value) {
  if (value.isNumber()) return uint8_t(value.unsignedIn(0, 255, "protocol"));
  const std::string name = value.text();
  const NamedValue* proto = findName(kProtocols, name);
  if (!proto) {
    value.fail("unknown protocol " + JsonReader::quoted(name) + " (a number 0-255 or " +
               namesOf(kProtocols) + ")");
  }
  return uint8_t(proto->value);
}

DesiredState::Rule RuleReader::read(const JsonReader& rule, Acl::AclType type, uint32_t sequence) {
  rule.expectObject();
  DesiredState::Rule out;
  // The caller's sequence number is the id of a rule that gives none. An "id" in the file replaces
  // it and is not compared with those of other rules here.
  out.id = Acl::UniqueId(sequence);
  if (auto v = rule.member("id"); v.present())
    out.id = Acl::UniqueId(v.unsignedIn(0, UINT64_MAX, "id"));
  // The family decides which configuration type the result holds. The criteria are read before the
  // action, so a rule with errors in both reports the criterion first.
  switch (type) {
    case Acl::AclType::ip:
      out.config = withActionAndLog(ipRule(rule), rule);
      break;
    case Acl::AclType::ipv6:
      out.config = withActionAndLog(ip6Rule(rule), rule);
      break;
    case Acl::AclType::mac:
      out.config = withActionAndLog(macRule(rule), rule);
      break;
  }
  return out;
}

}  // namespace StateFile

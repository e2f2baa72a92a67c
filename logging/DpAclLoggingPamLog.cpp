// The matching and log lines of one decoded frame of a packet-access device.
//
// Three checks, each on its own outcome, so that one frame can give a MAC
// line and an IP line (in that order): the MAC ACL and the IPv4 ACL bound
// ingress (on both loggers: the egress IPv4 ACL is matched on the NFLOG
// road), and the IPv6 ACL bound in the watcher's own direction. Only the
// first matching rule of an ACL counts; a line is written when it carries the
// log option, and the log handle's own switch and rate limit decide whether
// it goes out.

#include "acl/Ip6RuleConfig.h"
#include "acl/IpRuleConfig.h"
#include "acl/MacRuleConfig.h"
#include "logging/AclLogTexts.h"
#include "logging/DpAclLoggingPamSm.h"
#include "logging/LoggedFrame.h"
#include "model/Trace.h"
#include "simulator/AclSimulator.h"
#include "zel/LogHandle.h"

namespace Vantor {

namespace {

constexpr const char* kTraceSource = "Vantor";

// Any action but permit denies.
const char* actionText(Acl::AclAction action) {
  return action == Acl::permit() ? "permitted" : "denied";
}

// The messages are defined at load by the packet-filter programming library;
// found by name, so that logging needs nothing of that library.
void logLine(const char* handleName, const auto&... args) {
  if (const Zel::LogHandle* handle = Zel::logHandle(Zel::Name(handleName))) {
    Zel::log(*handle, args...);
  } else {
    ACL_TRACE(0, "No log message " << handleName << " defined");
  }
}

Zel::String8 vlanAndEtherType(const LoggedFrame& frame) {
  if (frame.tag) {
    return Zel::format("vlan=%d %04x", static_cast<int>(frame.tag.vlan()),
                       static_cast<unsigned>(frame.etherType));
  }
  return Zel::format("%04x", static_cast<unsigned>(frame.etherType));
}

// An IPv6 address, with the TCP (else UDP) port when there is one.
Zel::String8 ip6End(const Mivo::Ip6Addr& addr, const LoggedFrame& frame, bool source) {
  const Zel::String8 text = addr.stringValue();
  if (!frame.tcp && !frame.udp) return text;
  const Mivo::NetU16 port = frame.tcp ? (source ? frame.tcp.srcPort() : frame.tcp.dstPort())
                                      : (source ? frame.udp.srcPort() : frame.udp.dstPort());
  return Zel::format("%s(%u)", text.c_str(), static_cast<unsigned>(port.value()));
}

}  // namespace

void DpAclLoggingPamSm::ZelIntfPam::logMatches(const LoggedFrame& frame) const {
  if (const Zel::PtrConst<Acl::AclConfig> acl = portAcl(Acl::mac(), Acl::in())) {
    Acl::MacRuleConfig rule;
    if (matchesMacAcl(frame.eth, frame.tag, acl, &rule) && rule.log()) {
      ACL_TRACE(8, "Packet matches a LOG rule in MAC ACL " << acl->name());
      logLine("ACL_MACACCESS", acl->name(), intfName_, actionText(rule.action()),
              vlanAndEtherType(frame), frame.eth.src().stringValue(), frame.eth.dst().stringValue(),
              getL3AndL4Info(frame.ip, frame.tcp, frame.udp, frame.icmp));
    }
  }
  if (frame.ip) {
    if (const Zel::PtrConst<Acl::AclConfig> acl = portAcl(Acl::ip(), Acl::in())) {
      Acl::IpRuleConfig rule;
      if (matchesIpAcl(frame.ip, frame.icmp, frame.tcp, frame.udp, acl, &rule) && rule.log()) {
        ACL_TRACE(8, "Packet matches a LOG rule in IP ACL " << acl->name());
        logLine("ACL_IPACCESS", "", acl->name(), intfName_, actionText(rule.action()),
                getL3AndL4Info(frame.ip, frame.tcp, frame.udp, frame.icmp));
      }
    }
  }
  if (frame.ip6) {
    if (const Zel::PtrConst<Acl::AclConfig> acl = portAcl(Acl::ipv6(), direction_)) {
      Acl::Ip6RuleConfig rule;
      if (matchesIp6Acl(frame.ip6, frame.icmp6, frame.tcp, frame.udp, acl, &rule) && rule.log()) {
        ACL_TRACE(8, "Packet matches a LOG rule in IPv6 ACL " << acl->name());
        const Zel::String8 icmp6 =
            !frame.tcp && !frame.udp && frame.icmp6
                ? Zel::format(" type=%u code=%u", static_cast<unsigned>(frame.icmp6.type().value()),
                              static_cast<unsigned>(frame.icmp6.code().value()))
                : Zel::String8();
        logLine("ACL_IP6ACCESS", direction_ != Acl::in() ? "egress " : "", acl->name(), intfName_,
                actionText(rule.action()), protocolToString(frame.ip6.protocolNum()),
                ip6End(frame.ip6.src(), frame, true), ip6End(frame.ip6.dst(), frame, false), icmp6);
      }
    }
  }
}

}  // namespace Vantor

/*
 * Decides whether a captured frame matches a logged rule, doing the cheap tests first. The raw
 * bytes are checked for frames the logger drops, then the interface's bindings are looked up and
 * their logged rules fetched, and only when some rule is left is a packet made and decoded. The
 * rules are then tried family by family until one matches. The filter wraps this test together
 * with the two configurations and a record of logged rules that lasts from frame to frame.
 */
#include "logging/LoggedRuleHit.h"

#include <memory>

#include "acl/AclIntf.h"
#include "acl/AclTypeConfig.h"
#include "acl/IntfTypeConfig.h"
#include "logging/LoggedFrame.h"
#include "packet/PktManager.h"
#include "simulator/AclSimulator.h"
#include "zel/TypeRegistry.h"

namespace Vantor {

namespace {

constexpr size_t kRuntBytes = 13;

// The logger traces these at level 0 when it drops them; as a filter of
// every frame of an interface that would be a trace per frame.
bool droppedByLogger(std::string_view frame) {
  // The length test has to come first, because the loop below reads the first five bytes without a
  // check of its own.
  if (frame.size() <= kRuntBytes) return true;
  static constexpr unsigned char kBridgeGroup[5] = {0x01, 0x80, 0xc2, 0x00, 0x00};
  for (size_t i = 0; i < sizeof(kBridgeGroup); ++i) {
    // Plain char may be signed, in which case 0x80 and 0xc2 would compare as negative numbers and
    // never equal the table's bytes; the cast prevents that.
    if (static_cast<unsigned char>(frame[i]) != kBridgeGroup[i]) return false;
  }
  return true;
}

}  // namespace

// Follows the binding in two halves: the interface configuration gives an ACL name for the type,
// direction and interface, and the ACL configuration turns that name into the ACL. A missing step
// on either side, an unbound interface (empty name) included, gives null, which callers take as
// nothing to match.
Zel::PtrConst<Acl::AclConfig> boundAcl(const Zel::PtrConst<Acl::Config>& config,
                                       const Zel::PtrConst<Acl::IntfConfig>& intfConfig,
                                       Acl::AclType type, Acl::AclDirection direction,
                                       const Mivo::IntfId& intf) {
  if (!config || !intfConfig) return nullptr;
  const Zel::Ptr<Acl::AclTypeConfig> acls = config->config(type);
  if (!acls) return nullptr;
  const Zel::Ptr<Acl::IntfTypeConfig> bindings = intfConfig->config(type);
  if (!bindings) return nullptr;
  const Zel::Ptr<Acl::AclIntf> table = bindings->intf(direction);
  if (!table) return nullptr;
  const Zel::Name name = table->intf(intf);
  if (name.empty()) return nullptr;
  Zel::Ptr<Acl::AclConfig> acl = acls->acl(name);
  // The matchers take an ACL of the family they match only.
  if (acl && acl->type() != type) return nullptr;
  return acl;
}

bool frameHitsLoggedRule(const Zel::PtrConst<Acl::Config>& config,
                         const Zel::PtrConst<Acl::IntfConfig>& intfConfig, const Mivo::IntfId& intf,
                         Mivo::PamDirection direction, std::string_view frame,
                         LoggedRules& loggedRules) {
  if (droppedByLogger(frame)) return false;
  // The bindings first: a frame of an interface without one is not decoded.
  const Acl::AclDirection ip6Direction =
      direction == Mivo::PamDirection::ingress ? Acl::in() : Acl::out();
  const auto macAcl = boundAcl(config, intfConfig, Acl::mac(), Acl::in(), intf);
  const auto ipAcl = boundAcl(config, intfConfig, Acl::ip(), Acl::in(), intf);
  const auto ip6Acl = boundAcl(config, intfConfig, Acl::ipv6(), ip6Direction, intf);
  // Null here means that no ACL of the family is bound, and an empty list that the bound one logs
  // nothing; both count as nothing to test.
  const auto* macRules = macAcl ? &loggedRules.macRules(*macAcl) : nullptr;
  const auto* ipRules = ipAcl ? &loggedRules.ipRules(*ipAcl) : nullptr;
  const auto* ip6Rules = ip6Acl ? &loggedRules.ip6Rules(*ip6Acl) : nullptr;
  // Nor is one whose ACLs log nothing.
  if ((!macRules || macRules->empty()) && (!ipRules || ipRules->empty()) &&
      (!ip6Rules || ip6Rules->empty())) {
    return false;
  }
  // Decoding moves the start of the packet it is given, so each frame gets a new packet of its
  // own.
  const Mivo::Pkt::Ptr pkt = Mivo::globalPktManager()->newPkt();
  pkt->stringValueIs(frame);
  const LoggedFrame decoded = decodeLoggedFrame(pkt);
  if (!decoded.matchable) return false;
  if (macRules) {
    for (const Acl::MacRuleConfig& rule : *macRules) {
      if (matchesMacRule(decoded.eth, decoded.tag, rule)) return true;
    }
  }
  // The IPv4 view is empty for other EtherTypes and for an unsound header, and such a frame can be
  // kept by a MAC rule only. The IPv6 block below works the same way.
  if (decoded.ip && ipRules) {
    for (const Acl::IpRuleConfig& rule : *ipRules) {
      if (matchesIpRule(decoded.ip, decoded.icmp, decoded.tcp, decoded.udp, rule)) return true;
    }
  }
  if (decoded.ip6 && ip6Rules) {
    for (const Acl::Ip6RuleConfig& rule : *ip6Rules) {
      if (matchesIp6Rule(decoded.ip6, decoded.icmp6, decoded.tcp, decoded.udp, rule)) return true;
    }
  }
  return false;
}

Mivo::PamFrameFilter loggedFrameFilter(Zel::PtrConst<Acl::Config> config,
                                       Zel::PtrConst<Acl::IntfConfig> intfConfig) {
  // The filter's copies share one record of logged rules.
  auto loggedRules = std::make_shared<LoggedRules>();
  // The configurations are captured as pointers, not as looked-up ACLs, so a binding changed later
  // counts from the next frame on.
  return [config, intfConfig, loggedRules](const Mivo::IntfId& intf, Mivo::PamDirection direction,
                                           std::string_view frame) {
    return frameHitsLoggedRule(config, intfConfig, intf, direction, frame, *loggedRules);
  };
}

}  // namespace Vantor

ZEL_REGISTER_TYPE_NAME(Vantor::LoggedFrameFilter::zelTypeName);
ZEL_REGISTER_FACTORY(Vantor::LoggedFrameFilter, Vantor::loggedFrameFilter);

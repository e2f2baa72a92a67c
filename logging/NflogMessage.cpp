#include "logging/NflogMessage.h"

#include <cstring>
#include <string_view>

#include "acl/AclIntf.h"
#include "acl/AclTypeConfig.h"
#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "acl/IntfTypeConfig.h"
#include "aclutils/IntfDeviceName.h"
#include "logging/AclLogTexts.h"
#include "logging/LoggedFrame.h"
#include "logging/NflogAttrs.h"
#include "logging/NflogDeviceNames.h"
#include "logging/NflogEgressBindings.h"
#include "model/Trace.h"
#include "packet/PktManager.h"
#include "simulator/AclSimulator.h"
#include "tellmark/Tellmark.h"
#include "zel/LogHandle.h"

namespace Vantor {

namespace {

constexpr const char* kTraceSource = "Vantor";
constexpr size_t kEthHeaderBytes = 14;

// The rate-limit key of one egress line, made of what its texts are made
// of without writing them: the ACL, the interface, the action and the
// fields the L3 and L4 text shows (protocol, addresses and, by the first
// header present of TCP, UDP and ICMP, the ports or the type and code).
// Equal lines give equal keys; it begins as the text key of an egress line
// does, so it meets the handle's other lines only as hashes meet.
uint32_t egressLineKey(const Zel::Name& aclName, const Mivo::IntfId& intf, bool permitted,
                       const PacketViews& v) {
  std::string key = "egress \x1f";
  key += std::string_view(aclName);
  key += '\x1f';
  key += std::string_view(intf.stringValue());
  key += '\x1f';
  key += permitted ? 'p' : 'd';
  key += static_cast<char>(v.ip.protocol().value());
  key.append(reinterpret_cast<const char*>(v.ip.data()) + 12, 8);
  const auto port = [&key](Mivo::NetU16 p) {
    key += static_cast<char>(p.value() >> 8);
    key += static_cast<char>(p.value() & 0xff);
  };
  if (v.tcp) {
    key += 't';
    port(v.tcp.srcPort());
    port(v.tcp.dstPort());
  } else if (v.udp) {
    key += 'u';
    port(v.udp.srcPort());
    port(v.udp.dstPort());
  } else if (v.icmp) {
    key += 'i';
    key += static_cast<char>(v.icmp.type().value());
    key += static_cast<char>(v.icmp.code().value());
  }
  return Zel::textHash(key);
}

void matchEgressBindings(const PacketViews& v, const std::string& outDevice,
                         const Zel::Ptr<Acl::AclTypeConfig>& ipConfig,
                         const NflogEgressBindings::Bindings& bindings) {
  for (const NflogEgressBindings::Binding& binding : bindings) {
    const Mivo::IntfId& intf = binding.intf;
    ACL_TRACE(9, "intfIdName " << intf.stringValue() << " intfDeviceName " << binding.device << " "
                               << "egressIntfName " << outDevice);
    ACL_TRACE(5, "Egress IntfId " << intf);
    const Zel::PtrConst<Acl::AclConfig> acl = ipConfig->acl(binding.aclName);
    ACL_TRACE(9, "ipAcl " << (acl ? std::string(acl->name()) : std::string("None")));
    if (!acl) continue;
    Acl::IpRuleConfig rule;
    if (!matchesIpAcl(v.ip, v.icmp, v.tcp, v.udp, acl, &rule) || !rule.log()) continue;
    ACL_TRACE(8, "Packet matches a LOG rule in IP ACL " << acl->name());
    // The message is the programmer's, defined when the library loads.
    const Zel::LogHandle* handle = Zel::logHandle(Zel::Name("ACL_IPACCESS"));
    if (!handle) {
      ACL_TRACE(0, "No log message ACL_IPACCESS defined");
      continue;
    }
    const bool permitted = rule.action() == Acl::permit();
    const char* action = permitted ? "permitted" : "denied";
    if (handle->rateLimitArgs() != 0) {
      Zel::log(*handle, "egress ", acl->name(), intf, action,
               getL3AndL4Info(v.ip, v.tcp, v.udp, v.icmp));
      continue;
    }
    // Most lines of a busy flow are dropped by the per-line limit: asked
    // before the line is written out.
    if (!handle->okToLog(egressLineKey(acl->name(), intf, permitted, v) ^ handle->idHash())) {
      continue;
    }
    Zel::logLetThrough(*handle, "egress ", acl->name(), intf, action,
                       getL3AndL4Info(v.ip, v.tcp, v.udp, v.icmp));
  }
}

}  // namespace

void parseNflogMsg(const nlmsghdr* nlh, const Zel::PtrConst<Acl::Config>& config,
                   const Zel::PtrConst<Acl::IntfConfig>& intfConfig, int nameSocket) {
  NflogDeviceNames names(nameSocket);
  parseNflogMsg(nlh, config, intfConfig, names);
}

void parseNflogMsg(const nlmsghdr* nlh, const Zel::PtrConst<Acl::Config>& config,
                   const Zel::PtrConst<Acl::IntfConfig>& intfConfig, NflogDeviceNames& names) {
  NflogEgressBindings bindings;
  parseNflogMsg(nlh, config, intfConfig, names, bindings);
}

void parseNflogMsg(const nlmsghdr* nlh, const Zel::PtrConst<Acl::Config>& config,
                   const Zel::PtrConst<Acl::IntfConfig>& intfConfig, NflogDeviceNames& names,
                   NflogEgressBindings& bindings) {
  const NflogPacketAttrs attrs = nflogPacketAttrs(nlh);
  if (!attrs.hasHwHeader) {
    ACL_TRACE(0, "ethHdr is Null ");
    return;
  }
  // The EtherType is bytes 12-13 of the link-layer header: a shorter one
  // has none, and reading there would leave the attribute.
  if (attrs.hwHeader.size < kEthHeaderBytes) {
    ACL_TRACE(
        0, "Link-layer header of " << attrs.hwHeader.size << " bytes holds no EtherType; dropped");
    return;
  }
  const std::string outDevice = names.name(attrs.outIfIndex);
  ACL_TRACE(9, "Ingress interface " << names.name(attrs.inIfIndex) << " Egress interface "
                                    << outDevice << " Length of Mac payload "
                                    << attrs.payload.size);
  const uint16_t etherType =
      static_cast<uint16_t>((attrs.hwHeader.data[12] << 8) | attrs.hwHeader.data[13]);
  ACL_TRACE(9, "EtherType: " << std::hex << etherType);

  const Mivo::Pkt::Ptr pkt = Mivo::globalPktManager()->newPkt();
  if (attrs.hasPayload) {
    pkt->stringValueIs(
        std::string_view(reinterpret_cast<const char*>(attrs.payload.data), attrs.payload.size));
  }
  if (etherType != kEtherTypeIpv4) {
    TELLMARK_TRACE("Vantor", "Non-IP packet of type {} received on netlink NETFILTER socket ", "s",
                   etherType);
    ACL_TRACE(1, "Non-IP packet of type " << etherType << " "
                                          << "received on netlink NETFILTER socket");
    return;
  }
  PacketViews views;
  decodeLoggedIpv4(pkt, views);
  if (!views.ip || !config || !intfConfig) return;
  const Zel::Ptr<Acl::AclTypeConfig> ipConfig = config->config(Acl::ip());
  const Zel::Ptr<Acl::IntfTypeConfig> ipBindings = intfConfig->config(Acl::ip());
  if (!ipConfig || !ipBindings) return;
  const Zel::Ptr<Acl::AclIntf> egress = ipBindings->intf(Acl::out());
  if (!egress) return;
  matchEgressBindings(views, outDevice, ipConfig, bindings.of(egress, outDevice));
}

}  // namespace Vantor

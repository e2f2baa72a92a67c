#include "logging/NflogMessage.h"

#include <net/if.h>
#include <sys/ioctl.h>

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
#include "model/Trace.h"
#include "packet/PktManager.h"
#include "simulator/AclSimulator.h"
#include "tellmark/Tellmark.h"
#include "zel/LogHandle.h"

namespace Vantor {

namespace {

constexpr const char* kTraceSource = "Vantor";
constexpr size_t kEthHeaderBytes = 14;

// The device's name, "" when the index names none. On the given socket one
// ioctl; without one, if_indextoname opens a socket for every name, which
// costs ten times as much.
std::string deviceName(uint32_t ifIndex, int nameSocket) {
  if (ifIndex == 0) return std::string();
  if (nameSocket >= 0) {
    ifreq request;
    std::memset(&request, 0, sizeof(request));
    request.ifr_ifindex = static_cast<int>(ifIndex);
    if (ioctl(nameSocket, SIOCGIFNAME, &request) != 0) return std::string();
    return std::string(request.ifr_name, strnlen(request.ifr_name, sizeof(request.ifr_name)));
  }
  char name[IF_NAMESIZE] = {};
  if (if_indextoname(ifIndex, name) == nullptr) return std::string();
  return std::string(name, strnlen(name, sizeof(name)));
}

void matchEgressBindings(const PacketViews& v, const std::string& outDevice,
                         const Zel::Ptr<Acl::AclTypeConfig>& ipConfig,
                         const Zel::Ptr<Acl::AclIntf>& egress) {
  for (const auto& [intf, aclName] : egress->intfMap()) {
    const Zel::String8 device = AclUtils::intfDeviceName(Zel::String8(intf.stringValue()));
    ACL_TRACE(9, "intfIdName " << intf.stringValue() << " intfDeviceName " << device << " "
                               << "egressIntfName " << outDevice);
    if (std::string_view(device) != std::string_view(outDevice)) continue;
    ACL_TRACE(5, "Egress IntfId " << intf);
    const Zel::PtrConst<Acl::AclConfig> acl = ipConfig->acl(aclName);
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
    Zel::log(*handle, "egress ", acl->name(), intf,
             rule.action() == Acl::permit() ? "permitted" : "denied",
             getL3AndL4Info(v.ip, v.tcp, v.udp, v.icmp));
  }
}

}  // namespace

void parseNflogMsg(const nlmsghdr* nlh, const Zel::PtrConst<Acl::Config>& config,
                   const Zel::PtrConst<Acl::IntfConfig>& intfConfig, int nameSocket) {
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
  const std::string outDevice = deviceName(attrs.outIfIndex, nameSocket);
  ACL_TRACE(9, "Ingress interface " << deviceName(attrs.inIfIndex, nameSocket)
                                    << " Egress interface " << outDevice
                                    << " Length of Mac payload " << attrs.payload.size);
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
  matchEgressBindings(views, outDevice, ipConfig, egress);
}

}  // namespace Vantor

#pragma once
// One nfnetlink_log packet message, matched against the egress IPv4 ACLs.
//
// The kernel's egress data-plane chains hand IPv4 packets that hit a rule
// with the log option to NFLOG group 2; the egress logger's socket
// (logging/NflogSocket.h) gives each packet message here. parseNflogMsg
// keeps only messages with a link-layer header of at least 14 bytes whose
// EtherType is IPv4, decodes the IPv4 and transport headers as the device
// path does, and for every egress IPv4 binding whose interface's kernel
// device (AclUtils::intfDeviceName) is the packet's out-device, matches the
// packet against the bound ACL; a first matching rule with the log option
// writes "ACL_IPACCESS" with the prefix "egress ".
//
// The devices are named by their index in the namespace of `nameSocket`,
// any socket there (the NFLOG socket the message came from); without one
// (-1), in the caller's namespace, at the cost of a socket per name. Given
// the socket's NflogDeviceNames instead, names are kept from one message to
// the next (logging/NflogDeviceNames.h says for how long); given also the
// socket's NflogEgressBindings, each device's bindings are found by its name
// instead of by a walk of every binding (logging/NflogEgressBindings.h).
//
// Malformed messages are dropped or matched without the headers they lack,
// with a trace; nothing is ever read past the message's nlmsg_len. Nothing
// but the device names and the bindings by device is kept between calls; the
// configuration is read as it stands.

#include <linux/netlink.h>

#include "zel/Ptr.h"

namespace Acl {
class Config;
class IntfConfig;
}  // namespace Acl

namespace Vantor {

class NflogDeviceNames;
class NflogEgressBindings;

void parseNflogMsg(const nlmsghdr* nlh, const Zel::PtrConst<Acl::Config>& config,
                   const Zel::PtrConst<Acl::IntfConfig>& intfConfig, int nameSocket = -1);
void parseNflogMsg(const nlmsghdr* nlh, const Zel::PtrConst<Acl::Config>& config,
                   const Zel::PtrConst<Acl::IntfConfig>& intfConfig, NflogDeviceNames& names);
void parseNflogMsg(const nlmsghdr* nlh, const Zel::PtrConst<Acl::Config>& config,
                   const Zel::PtrConst<Acl::IntfConfig>& intfConfig, NflogDeviceNames& names,
                   NflogEgressBindings& bindings);

}  // namespace Vantor

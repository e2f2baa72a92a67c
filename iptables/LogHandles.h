#pragma once
// The three ACL log messages, defined when the library loads (before any
// agent object exists) and released at process exit. The packet loggers
// write them; okToLog() of "ACL_IPACCESS" is the agent's one switch for ACL
// logging, which the packet-filter programmers take as their logging switch.

#include "zel/LogHandle.h"

namespace Vantor {

// "ACL_IPACCESS", "%slist %s %s %s %s": direction prefix, ACL name,
// interface, action, L3/L4 text.
const Zel::LogHandle& aclIpAccessLogHandle();
// "ACL_IP6ACCESS", "%slist %s %s %s %s %s -> %s%s": direction prefix, ACL
// name, interface, action, protocol name, source, destination, ICMPv6 suffix.
const Zel::LogHandle& aclIp6AccessLogHandle();
// "ACL_MACACCESS", "list %s %s %s %s %s -> %s %s": ACL name, interface,
// action, VLAN and EtherType text, source MAC, destination MAC, L3/L4 text.
const Zel::LogHandle& aclMacAccessLogHandle();

}  // namespace Vantor

#include "iptables/LogHandles.h"

namespace Vantor {

namespace {

// Made in this order when the library loads; a handle registers its name for
// as long as it lives.
const Zel::LogHandle kAclIpAccess(
    Zel::Name("ACL_IPACCESS"), 6, "%slist %s %s %s %s",
    "A packet has matched one of the rules with 'log' option in the specified IP access-list.",
    Zel::NoActionRequired, 0.0, 1.0, 0);
const Zel::LogHandle kAclIp6Access(
    Zel::Name("ACL_IP6ACCESS"), 6, "%slist %s %s %s %s %s -> %s%s",
    "A packet has matched one of the rules with 'log' option in the specified IPv6 access-list.",
    Zel::NoActionRequired, 0.0, 1.0, 0);
const Zel::LogHandle kAclMacAccess(
    Zel::Name("ACL_MACACCESS"), 6, "list %s %s %s %s %s -> %s %s",
    "A packet has matched one of the rules with 'log' option in the specified MAC access-list.",
    Zel::NoActionRequired, 0.0, 1.0, 0);

}  // namespace

const Zel::LogHandle& aclIpAccessLogHandle() { return kAclIpAccess; }
const Zel::LogHandle& aclIp6AccessLogHandle() { return kAclIp6Access; }
const Zel::LogHandle& aclMacAccessLogHandle() { return kAclMacAccess; }

}  // namespace Vantor

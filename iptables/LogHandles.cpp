#include "iptables/LogHandles.h"

namespace Vantor {

// Each handle is made at its first use; the load-time sequence
// (agent/LibraryLoad.cpp) uses them in this order, before any agent exists.
// A handle registers its name for as long as it lives.

const Zel::LogHandle& aclIpAccessLogHandle() {
  static const Zel::LogHandle handle(
      Zel::Name("ACL_IPACCESS"), 6, "%slist %s %s %s %s",
      "A packet has matched one of the rules with 'log' option in the specified IP access-list.",
      Zel::NoActionRequired, 0.0, 1.0, 0);
  return handle;
}

const Zel::LogHandle& aclIp6AccessLogHandle() {
  static const Zel::LogHandle handle(
      Zel::Name("ACL_IP6ACCESS"), 6, "%slist %s %s %s %s %s -> %s%s",
      "A packet has matched one of the rules with 'log' option in the specified IPv6 access-list.",
      Zel::NoActionRequired, 0.0, 1.0, 0);
  return handle;
}

const Zel::LogHandle& aclMacAccessLogHandle() {
  static const Zel::LogHandle handle(
      Zel::Name("ACL_MACACCESS"), 6, "list %s %s %s %s %s -> %s %s",
      "A packet has matched one of the rules with 'log' option in the specified MAC access-list.",
      Zel::NoActionRequired, 0.0, 1.0, 0);
  return handle;
}

}  // namespace Vantor

#include "aclutils/IptablesManager.h"

#include "zel/Exception.h"

namespace AclUtils {

IptablesManager::IptablesManager(int aclType) : aclType_(aclType) {
  if (aclType != kIpv4 && aclType != kIpv6) {
    Zel::throwRangeException("iptables manager ACL type " + std::to_string(aclType) +
                             " is neither 0 (IPv4) nor 1 (IPv6)");
  }
}

IptablesManager::~IptablesManager() = default;

}  // namespace AclUtils

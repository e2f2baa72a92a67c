#pragma once
// The seam through which the packet-filter programmers reach the kernel.
//
// One manager serves one address family (its ACL type: 0 IPv4, 1 IPv6) and
// applies whole iptables-restore texts to that family's tables in a VRF's
// network namespace, on top of the rules already in place: tables and chains
// a text does not name keep what they hold, and texts take effect in the
// order of the calls.

#include <string>

#include "zel/Ptr.h"

namespace AclUtils {

class IptablesManager : public Zel::PtrInterface {
 public:
  static constexpr int kIpv4 = 0;
  static constexpr int kIpv6 = 1;

  // Raises RangeException for an ACL type other than kIpv4 and kIpv6.
  explicit IptablesManager(int aclType);
  ~IptablesManager() override;
  IptablesManager(const IptablesManager&) = delete;
  IptablesManager& operator=(const IptablesManager&) = delete;

  int aclType() const { return aclType_; }

  // Applies `text` to the tables of the VRF's namespace; true when it applied.
  virtual bool writeIptablesRules(const std::string& text, const std::string& vrfName) = 0;

 private:
  int aclType_;
};

}  // namespace AclUtils

#pragma once
// The iptables manager that programs the kernel.
//
// Each text is applied by one run of the family's legacy restore tool
// (iptables-legacy-restore or ip6tables-legacy-restore from /usr/sbin or
// /sbin, by absolute path) with --noflush, the text on its standard input,
// inside the VRF's network namespace, without a shell. Which namespace a VRF
// lives in is asked of the injected resolver; the VRF "default" (and the
// empty VRF name) is the process's own namespace, and so is a resolved name
// "" or "default". A resolved name that is not one plain path component is
// refused before anything runs. A failure is traced at level 0 with the
// first line of the tool's message and never retried; the outcome of the
// last call stays readable.

#include <cstdint>
#include <functional>
#include <string>

#include "aclutils/IptablesManager.h"

namespace AclUtils {

class KernelIptablesManager : public IptablesManager {
 public:
  // Gives the network namespace name of a VRF.
  using NamespaceResolver = std::function<std::string(const std::string& vrfName)>;

  KernelIptablesManager(int aclType, NamespaceResolver resolver);

  bool writeIptablesRules(const std::string& text, const std::string& vrfName) override;

  // The tool's exit code at the last call; 128 + signal when a signal ended
  // it; -1 when the last call ran nothing.
  int lastExitStatus() const { return lastExitStatus_; }
  // What the tool wrote at the last call, or why nothing ran.
  const std::string& lastError() const { return lastError_; }
  // How many times the tool has been started.
  uint64_t invocations() const { return invocations_; }

  // The absolute path of the family's restore tool, or "" when none is installed.
  static std::string restoreTool(int aclType);

 private:
  std::string namespaceOf(const std::string& vrfName) const;
  bool notRun(const std::string& why, const std::string& vrfName);

  NamespaceResolver resolver_;
  int lastExitStatus_ = -1;
  std::string lastError_;
  uint64_t invocations_ = 0;
};

}  // namespace AclUtils

#pragma once
// Tells the user on standard error what the kernel refused.
//
// Every failed apply of restore texts (a refused text, a failing or hung
// restore tool, a namespace that cannot be entered) is one line naming the
// VRF, the address family, the reason and, when the tool named one, the line
// it refused; the first apply of that VRF and family that then succeeds is
// one line more. Fed by the kernel managers' outcome observer, on the
// activity loop's thread.

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "aclutils/KernelIptablesManager.h"

namespace VantorHost {

class ApplyFailureReport {
 public:
  explicit ApplyFailureReport(FILE* out = stderr) : out_(out) {}
  void operator()(const AclUtils::KernelIptablesManager::Report& report);

 private:
  FILE* out_;
  // The VRFs and families whose last apply failed.
  std::set<std::pair<std::string, int>> failing_;
};

}  // namespace VantorHost

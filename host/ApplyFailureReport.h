#pragma once
// Tells the user on standard error what the kernel refused.
//
// Per VRF and address family: one line when its rules start failing, naming
// the reason and, when the tool named one, the line it refused; then one
// line for each retry of its rule set that failed again, with the tries so
// far (the retries back off, so these come at most once per back-off
// period, however many texts each retry holds); and one line when a whole
// rule set of it applies again. A namespace that does not exist (yet) has
// its own warning and no line here. Every line begins with the time, as the
// log lines do. Fed by the kernel managers' outcome observer, on the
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
  void print(const std::string& line) const;

  FILE* out_;
  // The VRFs and families whose rules are failing.
  std::set<std::pair<std::string, int>> failing_;
};

}  // namespace VantorHost

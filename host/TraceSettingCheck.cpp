#include "TraceSettingCheck.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "zel/Trace.h"

namespace VantorHost {

namespace {

// The facilities of the agent's and the platform's traces.
constexpr const char* kFacilities[] = {"Acl", "Interface", "StateFile", "Zel", "Zorbel"};

bool known(const std::string& name) {
  if (name == "*") return true;
  for (const char* f : kFacilities) {
    if (name == f) return true;
  }
  return false;
}

}  // namespace

std::string traceSettingProblem(const std::string& setting) {
  std::string facilities;
  for (const char* f : kFacilities) facilities += std::string(facilities.empty() ? "" : ", ") + f;
  const std::vector<std::string> named = Zel::traceSettingFacilities(setting);
  if (named.empty()) {
    return "VANTOR_TRACE '" + setting +
           "' names no facility (FACILITY/LEVELS, e.g. Acl/0-9; facilities: " + facilities + ", *)";
  }
  std::string unknown;
  for (const std::string& name : named) {
    if (!known(name)) unknown += (unknown.empty() ? "'" : ", '") + name + "'";
  }
  if (unknown.empty()) return {};
  return "VANTOR_TRACE '" + setting + "': no trace facility " + unknown +
         " (facilities: " + facilities + ", *)";
}

void warnAboutTraceSetting() {
  const char* setting = std::getenv("VANTOR_TRACE");
  if (!setting) return;
  const std::string problem = traceSettingProblem(setting);
  if (!problem.empty()) std::fprintf(stderr, "vantor-host: warning: %s\n", problem.c_str());
}

}  // namespace VantorHost

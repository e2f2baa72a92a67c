/*
 * Splits the trace setting at its commas and checks each part for a known facility and for usable
 * levels. The parser carries the last facility forward, so a part without a slash is judged as
 * more levels for it. Findings are gathered rather than returned at the first one, and end up in a
 * single line of text. The result is only a warning: nothing here changes the setting or stops the
 * host.
 */
#include "TraceSettingCheck.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "zel/PrintableText.h"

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

std::string quoted(const std::string& text) { return "'" + Zel::printableText(text) + "'"; }

// A level is one character, so comparing characters orders levels; "10" or "0-10" fails the size
// checks below.
bool isLevel(char c) { return c >= '0' && c <= '9'; }

// One item of a facility's levels: "3" or "0-9". The trace setting itself
// skips what is neither, so that a typo would trace less than was asked
// without a word.
std::string levelsProblem(const std::string& facility, const std::string& item) {
  if (item.size() == 1 && isLevel(item[0])) return {};
  if (item.size() == 3 && isLevel(item[0]) && item[1] == '-' && isLevel(item[2])) {
    // Equal ends are a range of one level: "3-3" passes, while "9-0" is refused with "0-9" offered
    // instead.
    if (item[0] <= item[2]) return {};
    return "levels " + quoted(item) + " of facility " + quoted(facility) +
           " run backwards (no level is in them; write " + item[2] + "-" + item[0] + ")";
  }
  return quoted(item) + " of facility " + quoted(facility) +
         " is not a level 0-9 or a range of them";
}

}  // namespace

std::string traceSettingProblem(const std::string& setting) {
  std::string facilities;
  for (const char* f : kFacilities) facilities += std::string(facilities.empty() ? "" : ", ") + f;
  // The setting is FACILITY/LEVELS[,LEVELS...][,FACILITY/LEVELS...]: a part
  // without '/' adds levels to the facility before it.
  std::vector<std::string> problems;
  std::string unknown;
  // Kept apart from `facility`, which is empty after a part such as "/3" although a slash was
  // seen.
  bool anyFacility = false;
  std::string facility;
  size_t start = 0;
  for (;;) {
    const size_t end = setting.find(',', start);
    const std::string part =
        setting.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t slash = part.find('/');
    if (slash != std::string::npos) {
      anyFacility = true;
      facility = part.substr(0, slash);
      if (!known(facility)) unknown += (unknown.empty() ? "" : ", ") + quoted(facility);
      const std::string levels = part.substr(slash + 1);
      std::string problem = levels.empty() ? "facility " + quoted(facility) + " has no levels"
                                           : levelsProblem(facility, levels);
      if (!problem.empty()) problems.push_back(std::move(problem));
    } else if (!facility.empty() || anyFacility) {
      std::string problem = levelsProblem(facility, part);
      if (!problem.empty()) problems.push_back(std::move(problem));
    } else if (!part.empty()) {
      // "Acl" or "*": a facility, with no levels at all.
      anyFacility = true;
      problems.push_back("facility " + quoted(part) + " has no levels");
      if (!known(part)) unknown += (unknown.empty() ? "" : ", ") + quoted(part);
    }
    // A trailing comma still yields one last, empty part: "Acl/3," is reported because '' is no
    // level.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Read before the unknown facilities join the list, since it picks the closing hint: "Foo/3"
  // gets just the facility names, "Foo/x" the level syntax too.
  const bool levelProblem = !problems.empty();
  // Reached for an empty setting or one of commas alone, whose empty parts the loop passes over.
  if (!anyFacility) {
    return "VANTOR_TRACE " + quoted(setting) +
           " names no facility (FACILITY/LEVELS, e.g. Acl/0-9; facilities: " + facilities + ", *)";
  }
  if (!unknown.empty()) problems.insert(problems.begin(), "no trace facility " + unknown);
  if (problems.empty()) return {};
  std::string text = "VANTOR_TRACE " + quoted(setting) + ": ";
  for (size_t i = 0; i < problems.size(); ++i) text += (i ? "; " : "") + problems[i];
  text += levelProblem ? " (FACILITY/LEVELS, e.g. Acl/0-9 or Acl/0,8-9; facilities: "
                       : " (facilities: ";
  return text + facilities + ", *)";
}

void warnAboutTraceSetting() {
  const char* setting = std::getenv("VANTOR_TRACE");
  if (!setting) return;
  const std::string problem = traceSettingProblem(setting);
  if (!problem.empty()) std::fprintf(stderr, "vantor-host: warning: %s\n", problem.c_str());
}

}  // namespace VantorHost

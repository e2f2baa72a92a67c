#pragma once
// The VANTOR_TRACE setting checked against the trace facilities the agent
// and its platform trace with, and its levels against 0-9: a setting that
// names none of them, a facility without levels or levels that are none
// (Acl/x, Acl/9-0) would trace less than asked, without a word.

#include <string>

namespace VantorHost {

// The one line to say about the setting; empty when every facility it names
// is known and has levels.
std::string traceSettingProblem(const std::string& setting);
// Says it on standard error when VANTOR_TRACE is set and has a problem.
void warnAboutTraceSetting();

}  // namespace VantorHost

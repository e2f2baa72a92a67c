#pragma once
// The VANTOR_TRACE setting checked against the trace facilities the agent
// and its platform trace with: a setting that names none of them would
// trace nothing, without a word.

#include <string>

namespace VantorHost {

// The one line to say about the setting; empty when it names a facility.
std::string traceSettingProblem(const std::string& setting);
// Says it on standard error when VANTOR_TRACE is set and has a problem.
void warnAboutTraceSetting();

}  // namespace VantorHost

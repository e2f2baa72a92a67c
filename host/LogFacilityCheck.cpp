#include "LogFacilityCheck.h"

#include <cstdio>
#include <set>

#include "zel/LogHandle.h"

namespace VantorHost {

int warnUnknownLogFacilities(const Zel::LogConfig* config, const std::string& source,
                             const std::string& configPath) {
  if (!config) return 0;
  std::set<std::string> known;
  for (const Zel::LogHandle* handle : Zel::logHandles()) known.insert(handle->facility());
  std::string knownText;
  for (const std::string& f : known) knownText += (knownText.empty() ? "" : ", ") + f;
  int unknown = 0;
  for (const auto& [name, entry] : config->facilityConfigMap()) {
    if (known.count(name)) continue;
    ++unknown;
    std::fprintf(stderr,
                 "vantor-host: warning: %s: %s.facilityConfig.%s: no log message has this "
                 "facility, so the entry has no effect (facilities: %s)\n",
                 source.c_str(), configPath.c_str(), std::string(name).c_str(),
                 knownText.empty() ? "none" : knownText.c_str());
  }
  return unknown;
}

}  // namespace VantorHost

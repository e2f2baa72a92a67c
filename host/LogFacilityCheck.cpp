#include "LogFacilityCheck.h"

#include <cstdio>
#include <set>

#include "statefile/StateFileWarning.h"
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
    // The name is the file's key: escaped like every path of a state-file
    // warning, a NUL or a line feed in it cannot cut or split the line.
    const StateFile::Warning warning{
        source, configPath + ".facilityConfig." + std::string(name),
        "no log message has this facility, so the entry has no effect (facilities: " +
            (knownText.empty() ? std::string("none") : knownText) + ")"};
    const std::string line = "vantor-host: warning: " + warning.text() + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return unknown;
}

}  // namespace VantorHost

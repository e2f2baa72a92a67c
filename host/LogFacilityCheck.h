#pragma once
// Tells the user of a log configuration entry that nothing reads.
//
// A facilityConfig entry applies to the log messages whose facility
// (Zel::LogHandle::facility(), "ACL" for "ACL_IPACCESS") is its name. The
// loader cannot know the facilities, as the library defining the messages is
// loaded after the state file; the host checks once it is, and after each
// reload. An unknown name is a warning on standard error, naming the JSON
// path of the entry and the known facilities; the file is still applied.

#include <string>

#include "zel/LogConfig.h"

namespace VantorHost {

// Warns about every entry of `config` whose name is no live log handle's
// facility; `source` is the state file and `configPath` the configuration's
// path in it ("logging/config"). Returns how many it warned about.
int warnUnknownLogFacilities(const Zel::LogConfig* config, const std::string& source,
                             const std::string& configPath);

}  // namespace VantorHost

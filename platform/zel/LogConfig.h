#pragma once
// The log configuration and the process-wide current one.
//
// The rule by which a message of a facility and syslog severity may be
// written (allows):
//  - nothing is written while loggingOn is false;
//  - when facilityConfig holds an entry for the facility, the message's
//    severity must be at most that entry's logLevel;
//  - otherwise its severity must be at most severityThreshold.
// Severities are syslog's: 0 (emergency) to 7 (debug), so a lower threshold
// lets fewer messages through.
//
// The current configuration (logConfigIs) is the one every LogHandle's
// okToLog() reads, at each call: a change of the configuration takes effect
// for the next check, also inside a notification of that change. Without a
// current configuration logging is on with threshold 7 (everything).
//
// defaultSeverityThreshold (what severityThreshold returns to when the
// configuration is reset) and repeatInterval (seconds; for the readers of the
// configuration) are kept with the configuration; the decision reads neither.
// A new configuration is on, with both thresholds at 7 and repeatInterval 0.

#include <cstdint>

#include "zel/Entity.h"
#include "zel/LogFacilityConfig.h"

namespace Zel {

#define ZEL_LOG_CONFIG_ATTRS(X)                                          \
  X(SCALAR, loggingOn, LoggingOn, bool)                                  \
  X(SCALAR, severityThreshold, SeverityThreshold, int32_t)               \
  X(SCALAR, defaultSeverityThreshold, DefaultSeverityThreshold, int32_t) \
  X(SCALAR, repeatInterval, RepeatInterval, double)                      \
  X(ENTITYMAP, facilityConfig, FacilityConfig, Zel::Name, Zel::LogFacilityConfig)

class LogConfig : public Entity {
  ZEL_MODEL_CLASS(LogConfig, Entity, "Zel::LogConfig", ZEL_LOG_CONFIG_ATTRS)
  static constexpr int32_t kAllSeverities = 7;

  explicit LogConfig(const Name& name);

  // May a message of that facility and severity be written (the rule above)?
  bool allows(const Name& facility, int severity) const;
};

// Makes the configuration the current one (null: none, everything allowed).
void logConfigIs(const PtrConst<LogConfig>& config);
PtrConst<LogConfig> logConfig();
// The rule above under the current configuration.
bool logAllowed(const Name& facility, int severity);

}  // namespace Zel

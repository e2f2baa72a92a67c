#pragma once
// One facility's entry in the log configuration (zel/LogConfig.h).
//
// The entry's name is the facility ("ACL"). logLevel is the highest syslog
// severity of the facility's messages that may be written; while the entry
// exists it takes the place of the configuration's severityThreshold for that
// facility. defaultLogLevel is what logLevel returns to when the entry is
// reset; the logging decision does not read it. A new entry has both at 7
// (everything).

#include <cstdint>

#include "zel/Entity.h"

namespace Zel {

#define ZEL_LOG_FACILITY_CONFIG_ATTRS(X) \
  X(SCALAR, logLevel, LogLevel, int32_t) \
  X(SCALAR, defaultLogLevel, DefaultLogLevel, int32_t)

class LogFacilityConfig : public Entity {
  ZEL_MODEL_CLASS(LogFacilityConfig, Entity, "Zel::LogFacilityConfig",
                  ZEL_LOG_FACILITY_CONFIG_ATTRS)
  static constexpr int32_t kAllSeverities = 7;

  explicit LogFacilityConfig(const Name& name) : Entity(name) {
    logLevelIs(kAllSeverities);
    defaultLogLevelIs(kAllSeverities);
  }
  // Made from its name alone: asking again never conflicts.
  void zelCheckCtorArgs() const {}
};

}  // namespace Zel

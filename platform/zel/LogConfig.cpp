#include "zel/LogConfig.h"

#include "zel/TypeRegistry.h"

namespace Zel {

namespace {

// Held here rather than by each handle, so that a configuration mounted after
// the handles were made (they are made at library load) applies to all.
PtrConst<LogConfig>& current() {
  static PtrConst<LogConfig> config;
  return config;
}

Ptr<LogConfig> logConfigFactory(const Name& name) { return make<LogConfig>(name); }
Ptr<LogFacilityConfig> logFacilityConfigFactory(const Name& name) {
  return make<LogFacilityConfig>(name);
}

}  // namespace

// The host makes "logging/config" by type name.
ZEL_REGISTER_TYPE(Zel::LogConfig);
ZEL_REGISTER_FACTORY(Zel::LogConfig, logConfigFactory);
ZEL_REGISTER_TYPE(Zel::LogFacilityConfig);
ZEL_REGISTER_FACTORY(Zel::LogFacilityConfig, logFacilityConfigFactory);

LogConfig::LogConfig(const Name& name) : Entity(name) {
  loggingOnIs(true);
  severityThresholdIs(kAllSeverities);
  defaultSeverityThresholdIs(kAllSeverities);
}

bool LogConfig::allows(const Name& facility, int severity) const {
  if (!loggingOn()) return false;
  if (const Ptr<LogFacilityConfig>* entry = facilityConfigMap().lookup(facility)) {
    return severity <= (*entry)->logLevel();
  }
  return severity <= severityThreshold();
}

void logConfigIs(const PtrConst<LogConfig>& config) { current() = config; }

PtrConst<LogConfig> logConfig() { return current(); }

bool logAllowed(const Name& facility, int severity) {
  const LogConfig* config = current().ptr();
  if (!config) return severity <= LogConfig::kAllSeverities;
  return config->allows(facility, severity);
}

}  // namespace Zel

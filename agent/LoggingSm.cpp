#include "agent/LoggingSm.h"

#include "agent/Agent.h"
#include "iptables/AclTypeIptables.h"
#include "iptables/Iptables.h"
#include "model/Trace.h"

namespace {
constexpr const char* kTraceSource = "Vantor";
}

namespace Vantor {

Zel::Ptr<LoggingSm> LoggingSm::LoggingSmIs(const Zel::Ptr<Zel::LogFacilityConfig>& facility,
                                           const Zel::Ptr<Zel::LogConfig>& logConfig,
                                           Agent* agent) {
  Zel::Ptr<LoggingSm> sm(new LoggingSm(facility, logConfig, agent));
  sm->hasNotificationActiveIs(true);
  return sm;
}

Zel::Ptr<LoggingSm> loggingSmFactory(const Zel::Ptr<Zel::LogFacilityConfig>& facility,
                                     const Zel::Ptr<Zel::LogConfig>& logConfig, Agent* agent) {
  return LoggingSm::LoggingSmIs(facility, logConfig, agent);
}

LoggingSm::LoggingSm(const Zel::Ptr<Zel::LogFacilityConfig>& facility,
                     const Zel::Ptr<Zel::LogConfig>& logConfig, Agent* agent)
    : agent_(agent) {
  if (facility) logFacilityConfig_ = newLogFacilityConfig(facility);
  if (logConfig) logConfig_ = newLogConfig(logConfig);
}

LoggingSm::~LoggingSm() {
  if (logFacilityConfig_) {
    logFacilityConfig_->zelDoZombieReactors(true);
    logFacilityConfig_->loggingSm = nullptr;
  }
  if (logConfig_) {
    logConfig_->zelDoZombieReactors(true);
    logConfig_->loggingSm = nullptr;
  }
}

Zel::Ptr<LoggingSm::ZelLogFacilityConfig> LoggingSm::newLogFacilityConfig(
    const Zel::Ptr<Zel::LogFacilityConfig>& entry) {
  auto w = Zel::make<ZelLogFacilityConfig>(entry, this);
  w->hasNotificationActiveIs(true);
  return w;
}

Zel::Ptr<LoggingSm::ZelLogConfig> LoggingSm::newLogConfig(const Zel::Ptr<Zel::LogConfig>& config) {
  auto w = Zel::make<ZelLogConfig>(config, this);
  w->hasNotificationActiveIs(true);
  return w;
}

// A watcher taken out: marked doomed, detached, switched off, dropped.
template <class W>
void LoggingSm::retire(Zel::Ptr<W>& watcher) {
  if (!watcher) return;
  watcher->zelDoZombieReactors(true);
  watcher->loggingSm = nullptr;
  watcher->hasNotificationActiveIs(false);
  watcher = nullptr;
}

void LoggingSm::logFacilityConfigIs(const Zel::Ptr<Zel::LogFacilityConfig>& entry) {
  if (!entry) {
    retire(logFacilityConfig_);
  } else if (logFacilityConfig_) {
    logFacilityConfig_->notifierIs(entry);
  } else {
    logFacilityConfig_ = newLogFacilityConfig(entry);
    handleLogLevel();
  }
}

Zel::Ptr<Zel::LogFacilityConfig> LoggingSm::logFacilityConfigDel() {
  Zel::Ptr<Zel::LogFacilityConfig> old = logFacilityConfig();
  retire(logFacilityConfig_);
  return old;
}

void LoggingSm::logConfigIs(const Zel::Ptr<Zel::LogConfig>& config) {
  if (!config) {
    retire(logConfig_);
  } else if (logConfig_) {
    logConfig_->notifierIs(config);
  } else {
    logConfig_ = newLogConfig(config);
    handleLoggingOn();
    handleSeverityThreshold();
  }
}

Zel::Ptr<Zel::LogConfig> LoggingSm::logConfigDel() {
  Zel::Ptr<Zel::LogConfig> old = logConfig();
  retire(logConfig_);
  return old;
}

bool LoggingSm::zelSameInputs(const Zel::Ptr<Zel::LogFacilityConfig>& facility,
                              const Zel::Ptr<Zel::LogConfig>& logConfig, Agent* agent) const {
  return facility == logFacilityConfig() && logConfig == this->logConfig() && agent == agent_;
}

Zel::Ptr<Zel::LogFacilityConfig> LoggingSm::logFacilityConfig() const {
  if (!logFacilityConfig_) return nullptr;
  return Zel::constCast(logFacilityConfig_->notifier());
}

Zel::Ptr<Zel::LogConfig> LoggingSm::logConfig() const {
  if (!logConfig_) return nullptr;
  return Zel::constCast(logConfig_->notifier());
}

void LoggingSm::hasNotificationActiveIs(bool on) {
  if (logFacilityConfig_) logFacilityConfig_->hasNotificationActiveIs(on);
  if (logConfig_) logConfig_->hasNotificationActiveIs(on);
}

void LoggingSm::zelDoZombieReactors(bool mark) {
  if (logFacilityConfig_) logFacilityConfig_->zelDoZombieReactors(mark);
  if (logConfig_) logConfig_->zelDoZombieReactors(mark);
}

void LoggingSm::handleLogLevel() {
  ACL_TRACE_SIG(8, "void Vantor::LoggingSm::handleLogLevel()");
  Zel::Ptr<Zel::LogFacilityConfig> entry = logFacilityConfig();
  if (entry && entry->name() == "ACL") handleLogConfig();
}

void LoggingSm::handleLoggingOn() {
  ACL_TRACE_SIG(8, "void Vantor::LoggingSm::handleLoggingOn()");
  handleLogConfig();
}

void LoggingSm::handleSeverityThreshold() {
  ACL_TRACE_SIG(8, "void Vantor::LoggingSm::handleSeverityThreshold()");
  handleLogConfig();
}

void LoggingSm::handleLogConfig() {
  ACL_TRACE_SIG(8, "void Vantor::LoggingSm::handleLogConfig()");
  if (!agent_) return;
  for (const auto& [type, typeIptables] : agent_->aclTypeIptablesMap()) {
    // A programmer may rebuild and so touch the collection: walk a snapshot.
    std::vector<Zel::Ptr<Iptables>> programmers;
    for (const auto& [vrf, iptables] : typeIptables->iptablesMap()) programmers.push_back(iptables);
    for (const auto& iptables : programmers) iptables->handleLogConfigChanged();
  }
}

LoggingSm::ZelLogFacilityConfig::ZelLogFacilityConfig(
    const Zel::Ptr<Zel::LogFacilityConfig>& entry, LoggingSm* sm)
    : loggingSm(sm) {
  Zel::LogFacilityConfig::NotifieeConst::notifierIs(entry);
  isRegisteredNotifieeIs(true);
}

LoggingSm::ZelLogFacilityConfig::~ZelLogFacilityConfig() {
  if (!zombie()) zelDoZombieReactors(true);
}

void LoggingSm::ZelLogFacilityConfig::notifierIs(
    const Zel::PtrConst<Zel::LogFacilityConfig>& entry) {
  if (entry == notifier()) return;
  Zel::LogFacilityConfig::NotifieeConst::notifierIs(entry);
  if (entry && loggingSm && !zombie()) loggingSm->handleLogLevel();
  isRegisteredNotifieeIs(true);
}

void LoggingSm::ZelLogFacilityConfig::onLogLevel() {
  if (!zombie() && loggingSm) loggingSm->handleLogLevel();
}

LoggingSm::ZelLogConfig::ZelLogConfig(const Zel::Ptr<Zel::LogConfig>& config, LoggingSm* sm)
    : loggingSm(sm) {
  Zel::LogConfig::NotifieeConst::notifierIs(config);
  isRegisteredNotifieeIs(true);
}

LoggingSm::ZelLogConfig::~ZelLogConfig() {
  if (!zombie()) zelDoZombieReactors(true);
}

void LoggingSm::ZelLogConfig::notifierIs(const Zel::PtrConst<Zel::LogConfig>& config) {
  if (config == notifier()) return;
  Zel::LogConfig::NotifieeConst::notifierIs(config);
  if (config && loggingSm && !zombie()) {
    loggingSm->handleLoggingOn();
    loggingSm->handleSeverityThreshold();
  }
  isRegisteredNotifieeIs(true);
}

void LoggingSm::ZelLogConfig::onLoggingOn() {
  if (!zombie() && loggingSm) loggingSm->handleLoggingOn();
}

void LoggingSm::ZelLogConfig::onSeverityThreshold() {
  if (!zombie() && loggingSm) loggingSm->handleSeverityThreshold();
}

}  // namespace Vantor

/*
 * Passes changes of the watched log settings on to the packet-filter programmers. Two small
 * watchers, one on a log facility entry and one on the log configuration, call the machine's
 * handlers, which converge on handleLogConfig; that walks the agent's ACL types and their VRFs and
 * calls handleLogConfigChanged on each Iptables. Setting an input creates its watcher, re-points
 * the existing one or, given null, drops it.
 */
#include "agent/LoggingSm.h"

#include "agent/Agent.h"
#include "iptables/AclTypeIptables.h"
#include "iptables/Iptables.h"
#include "model/Trace.h"

namespace {
constexpr const char* kTraceSource = "Vantor";
}

namespace Vantor {

ZEL_STATE_MACHINE_DEFS(LoggingSm, VANTOR_LOGGINGSM_INPUTS);

Zel::Ptr<LoggingSm> loggingSmFactory(const Zel::Ptr<Zel::LogFacilityConfig>& facility,
                                     const Zel::Ptr<Zel::LogConfig>& logConfig, Agent* agent) {
  return LoggingSm::LoggingSmIs(facility, logConfig, agent);
}

LoggingSm::~LoggingSm() = default;

void LoggingSm::logFacilityConfigIs(const Zel::Ptr<Zel::LogFacilityConfig>& entry) {
  if (!entry) {
    logFacilityConfig_ = nullptr;
  } else if (logFacilityConfig_) {
    logFacilityConfig_->notifierIs(entry);
  } else {
    logFacilityConfig_ = Zel::make<ZelLogFacilityConfig>(entry, this);
    // A new watcher is followed by this direct call; for a re-pointed one, onNotifierIs makes the
    // same call.
    handleLogLevel();
  }
}

Zel::Ptr<Zel::LogFacilityConfig> LoggingSm::logFacilityConfigDel() {
  // Read before the reset, which lets go of the watcher that holds the entry.
  Zel::Ptr<Zel::LogFacilityConfig> old = logFacilityConfig();
  logFacilityConfig_ = nullptr;
  return old;
}

void LoggingSm::logConfigIs(const Zel::Ptr<Zel::LogConfig>& config) {
  if (!config) {
    logConfig_ = nullptr;
  } else if (logConfig_) {
    logConfig_->notifierIs(config);
  } else {
    logConfig_ = Zel::make<ZelLogConfig>(config, this);
    handleLoggingOn();
    handleSeverityThreshold();
  }
}

Zel::Ptr<Zel::LogConfig> LoggingSm::logConfigDel() {
  Zel::Ptr<Zel::LogConfig> old = logConfig();
  logConfig_ = nullptr;
  return old;
}

void LoggingSm::handleLogLevel() {
  ACL_TRACE_SIG(8, "void Vantor::LoggingSm::handleLogLevel()");
  Zel::Ptr<Zel::LogFacilityConfig> entry = logFacilityConfig();
  // A level change on the entry named "ACL" reaches the programmers; with another name, or no
  // entry, nothing happens.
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
  // Without an agent there are no programmers to reach.
  if (!agent_) return;
  for (const auto& [type, typeIptables] : agent_->aclTypeIptablesMap()) {
    // A programmer may rebuild and so touch the collection: walk a snapshot.
    std::vector<Zel::Ptr<Iptables>> programmers;
    for (const auto& [vrf, iptables] : typeIptables->iptablesMap()) programmers.push_back(iptables);
    for (const auto& iptables : programmers) iptables->handleLogConfigChanged();
  }
}

void LoggingSm::ZelLogFacilityConfig::onNotifierIs() { owner()->handleLogLevel(); }

void LoggingSm::ZelLogFacilityConfig::onLogLevel() {
  // liveOwner can yield null, and the change is then ignored.
  if (LoggingSm* sm = liveOwner()) sm->handleLogLevel();
}

void LoggingSm::ZelLogConfig::onNotifierIs() {
  owner()->handleLoggingOn();
  owner()->handleSeverityThreshold();
}

void LoggingSm::ZelLogConfig::onLoggingOn() {
  if (LoggingSm* sm = liveOwner()) sm->handleLoggingOn();
}

void LoggingSm::ZelLogConfig::onSeverityThreshold() {
  if (LoggingSm* sm = liveOwner()) sm->handleSeverityThreshold();
}

}  // namespace Vantor

#pragma once
// The log-configuration watcher.
//
// Follows what decides whether the ACL log messages may be written: the
// "ACL" facility entry's `logLevel`, and `loggingOn` and `severityThreshold`
// of the log configuration. On every change it has every packet-filter
// programmer of the agent re-check its ACL-logging switch
// (Iptables::handleLogConfigChanged). Made by the active-role start-up only;
// no handler runs at construction.

#include "zel/LogConfig.h"
#include "zel/Ptr.h"
#include "zel/StateMachine.h"

namespace Vantor {

class Agent;

#define VANTOR_LOGGINGSM_INPUTS(X)                                         \
  X(WATCHED, logFacilityConfig, LogFacilityConfig, Zel::LogFacilityConfig) \
  X(WATCHED, logConfig, LogConfig, Zel::LogConfig)                         \
  X(RAW, agent, Agent, Vantor::Agent)

class LoggingSm : public Zel::StateMachine {
  // The agent's generated creator: made again when any input differs.
  ZEL_STATE_MACHINE(LoggingSm, "Vantor::LoggingSm", VANTOR_LOGGINGSM_INPUTS)
  ~LoggingSm() override;

  // Re-point the watcher (making one when there is none); a new non-null
  // object runs the watcher's handlers once. Del drops the watcher and
  // returns what it watched.
  void logFacilityConfigIs(const Zel::Ptr<Zel::LogFacilityConfig>& entry);
  Zel::Ptr<Zel::LogFacilityConfig> logFacilityConfigDel();
  void logConfigIs(const Zel::Ptr<Zel::LogConfig>& config);
  Zel::Ptr<Zel::LogConfig> logConfigDel();

  void handleLogLevel();
  void handleLoggingOn();
  void handleSeverityThreshold();
  // Every programmer of both ACL types re-checks its logging switch.
  void handleLogConfig();

 private:
  class ZelLogFacilityConfig : public Zel::Watcher<Zel::LogFacilityConfig, LoggingSm> {
   public:
    using Watcher::Watcher;
    void onLogLevel() override;

   protected:
    void onNotifierIs() override;
  };
  class ZelLogConfig : public Zel::Watcher<Zel::LogConfig, LoggingSm> {
   public:
    using Watcher::Watcher;
    void onLoggingOn() override;
    void onSeverityThreshold() override;

   protected:
    void onNotifierIs() override;
  };

  LoggingSm() = default;
};

// The exported factory: the same as LoggingSmIs.
Zel::Ptr<LoggingSm> loggingSmFactory(const Zel::Ptr<Zel::LogFacilityConfig>& facility,
                                     const Zel::Ptr<Zel::LogConfig>& logConfig, Agent* agent);

}  // namespace Vantor

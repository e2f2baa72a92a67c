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

namespace Vantor {

class Agent;

class LoggingSm : public Zel::PtrInterface {
 public:
  static Zel::Ptr<LoggingSm> LoggingSmIs(const Zel::Ptr<Zel::LogFacilityConfig>& facility,
                                         const Zel::Ptr<Zel::LogConfig>& logConfig, Agent* agent);
  // The agent's generated creator: made again when any input differs.
  static Zel::Ptr<LoggingSm> zelCreate(const Zel::Ptr<Zel::LogFacilityConfig>& facility,
                                       const Zel::Ptr<Zel::LogConfig>& logConfig, Agent* agent) {
    return LoggingSmIs(facility, logConfig, agent);
  }
  bool zelSameInputs(const Zel::Ptr<Zel::LogFacilityConfig>& facility,
                     const Zel::Ptr<Zel::LogConfig>& logConfig, Agent* agent) const;
  ~LoggingSm() override;

  static constexpr const char* zelTypeName = "Vantor::LoggingSm";
  const char* fwkType() const { return zelTypeName; }
  Zel::Ptr<Zel::LogFacilityConfig> logFacilityConfig() const;
  Zel::Ptr<Zel::LogConfig> logConfig() const;
  Agent* agent() const { return agent_; }

  // Re-point the watcher (making one when there is none); a new non-null
  // object runs the watcher's handlers once. Del drops the watcher and
  // returns what it watched; new makes a watcher, switched on.
  void logFacilityConfigIs(const Zel::Ptr<Zel::LogFacilityConfig>& entry);
  Zel::Ptr<Zel::LogFacilityConfig> logFacilityConfigDel();
  void logConfigIs(const Zel::Ptr<Zel::LogConfig>& config);
  Zel::Ptr<Zel::LogConfig> logConfigDel();

  void hasNotificationActiveIs(bool on);
  void zelDoZombieReactors(bool mark);

  void handleLogLevel();
  void handleLoggingOn();
  void handleSeverityThreshold();
  // Every programmer of both ACL types re-checks its logging switch.
  void handleLogConfig();

 private:
  class ZelLogFacilityConfig : public Zel::LogFacilityConfig::NotifieeConst {
   public:
    ZelLogFacilityConfig(const Zel::Ptr<Zel::LogFacilityConfig>& entry, LoggingSm* sm);
    ~ZelLogFacilityConfig() override;
    void notifierIs(const Zel::PtrConst<Zel::LogFacilityConfig>& entry) override;
    void onLogLevel() override;
    LoggingSm* loggingSm = nullptr;
  };
  class ZelLogConfig : public Zel::LogConfig::NotifieeConst {
   public:
    ZelLogConfig(const Zel::Ptr<Zel::LogConfig>& config, LoggingSm* sm);
    ~ZelLogConfig() override;
    void notifierIs(const Zel::PtrConst<Zel::LogConfig>& config) override;
    void onLoggingOn() override;
    void onSeverityThreshold() override;
    LoggingSm* loggingSm = nullptr;
  };

  LoggingSm(const Zel::Ptr<Zel::LogFacilityConfig>& facility,
            const Zel::Ptr<Zel::LogConfig>& logConfig, Agent* agent);
  Zel::Ptr<ZelLogFacilityConfig> newLogFacilityConfig(const Zel::Ptr<Zel::LogFacilityConfig>& e);
  Zel::Ptr<ZelLogConfig> newLogConfig(const Zel::Ptr<Zel::LogConfig>& c);
  template <class W>
  static void retire(Zel::Ptr<W>& watcher);

  Zel::Ptr<ZelLogFacilityConfig> logFacilityConfig_;
  Zel::Ptr<ZelLogConfig> logConfig_;
  Agent* agent_;
};

// The exported factory: the same as LoggingSmIs.
Zel::Ptr<LoggingSm> loggingSmFactory(const Zel::Ptr<Zel::LogFacilityConfig>& facility,
                                     const Zel::Ptr<Zel::LogConfig>& logConfig, Agent* agent);

}  // namespace Vantor

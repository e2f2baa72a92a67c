#pragma once
// What the fuzz targets of the logging roads share: the ACL configuration
// and bindings of a state file text, and every "Acl" trace level on with
// traces and log lines going to sinks that drop them, so that every text is
// built from the malformed input without filling memory.

#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "statefile/StateFileLoader.h"
#include "zel/LogSink.h"
#include "zel/Trace.h"
#include "zorbel/EntityManager.h"

namespace VantorFuzz {

class DropTraces : public Zel::TraceSink {
 public:
  void write(const Zel::TraceRecord&) override {}
};

class DropLogs : public Zel::LogSink {
 public:
  void write(const Zel::LogRecord&) override {}
};

// Made once per process and never destroyed (the targets keep it in a
// function-local static pointer).
struct FuzzSetup {
  explicit FuzzSetup(const char* stateText) : store(new Zorbel::EntityManager()) {
    StateFile::Loader(store).applyText(stateText, "fuzz.json");
    config = Zel::ptr_cast<Acl::Config>(store->getEntity("acl/config"));
    intfConfig = Zel::ptr_cast<Acl::IntfConfig>(store->getEntity("acl/intf/config/all"));
    Zel::traceSinkIs(&traces);
    Zel::traceSettingIs("Acl/0-9");
    Zel::logSinkIs(&logs);
  }
  Zel::Ptr<Zorbel::EntityManager> store;
  Zel::Ptr<Acl::Config> config;
  Zel::Ptr<Acl::IntfConfig> intfConfig;
  DropTraces traces;
  DropLogs logs;
};

}  // namespace VantorFuzz

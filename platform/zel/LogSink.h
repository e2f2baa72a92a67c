#pragma once
// Where written log messages go.
//
// The default sink writes one line per message to standard error, in the
// syslog style
//   "<YYYY-MM-DD HH:MM:SS.mmm> <program>: %<FACILITY>-<severity>-<MNEMONIC>: <text>"
// for example
//   "2024-05-01 12:00:00.125 vantor-host: %ACL-6-IPACCESS: list acl1 Ethernet1 ..."
// with the local time and the program's short name. Control characters and
// backslashes of the tag and text are escaped on that line
// (zel/PrintableText.h). Tests replace the sink with a LogCapture, which gets
// the records as they were written.

#include <string>
#include <vector>

#include "zel/String8.h"

namespace Zel {

struct LogRecord {
  Name name;      // the handle's name, "ACL_IPACCESS"
  Name facility;  // "ACL"
  int severity = 0;
  String8 tag;   // "%ACL-6-IPACCESS"
  String8 text;  // the formatted message
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(const LogRecord& record) = 0;
};

// Replaces the sink (nullptr restores the default one); returns the old one
// (nullptr when it was the default).
LogSink* logSinkIs(LogSink* sink);
// The sink in use (the default one included).
LogSink* logSink();
// The default sink's line of a record, without the time and program, escaped.
String8 logLine(const LogRecord& record);
// The start of a log line on standard error: the local time to the
// millisecond and the program's name, "2026-01-02 10:00:00.123 vantor-host: ".
String8 logLinePrefix();

// Collects the written messages while alive (it is the sink meanwhile, and
// puts the previous one back at its end).
class LogCapture : public LogSink {
 public:
  LogCapture();
  ~LogCapture() override;
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void write(const LogRecord& record) override { records_.push_back(record); }
  const std::vector<LogRecord>& records() const { return records_; }
  void clear() { records_.clear(); }
  // How many messages of that handle name were written (every one when empty).
  size_t count(const std::string& name = std::string()) const;
  // Does any message text contain the text?
  bool contains(const std::string& text) const;
  std::vector<String8> texts() const;

 private:
  std::vector<LogRecord> records_;
  LogSink* previous_;
};

}  // namespace Zel

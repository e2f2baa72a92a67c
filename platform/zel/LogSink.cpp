/*
 * Keeps the pointer to the current sink and formats the lines the default sink prints to standard
 * error. A null pointer stands for that default, which logSink() fills in, so its callers need no
 * null test. LogCapture swaps itself in through logSinkIs() and remembers the sink it replaced;
 * the pointer owns nothing.
 */
#include "zel/LogSink.h"

#include <errno.h>
#include <sys/time.h>
#include <time.h>

#include <cstdio>

#include "zel/PrintableText.h"

namespace Zel {

namespace {

class StderrSink : public LogSink {
 public:
  void write(const LogRecord& record) override {
    // The line feed is added after logLine() has escaped the record, so it stays a real line end.
    const String8 line = logLinePrefix() + logLine(record) + "\n";
    // One write per line keeps lines of several processes apart.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
};

StderrSink& stderrSink() {
  static StderrSink sink;
  return sink;
}

LogSink*& current() {
  static LogSink* sink = nullptr;
  return sink;
}

}  // namespace

LogSink* logSinkIs(LogSink* sink) {
  LogSink* old = current();
  current() = sink;
  return old;
}

LogSink* logSink() { return current() ? current() : &stderrSink(); }

String8 logLinePrefix() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm local{};
  localtime_r(&tv.tv_sec, &local);
  char stamp[32];
  const size_t n = strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // The precision n bounds the stamp to what strftime wrote; 7999 microseconds divide down to 7
  // and print as 007.
  return format("%.*s.%03ld %s: ", static_cast<int>(n), stamp, static_cast<long>(tv.tv_usec / 1000),
                program_invocation_short_name);
}

String8 logLine(const LogRecord& record) {
  // Message texts carry names and packet fields from outside: escaped, they
  // cannot forge a message line of their own.
  std::string line = printableText(record.tag);
  line += ": ";
  appendPrintable(line, record.text);
  return String8(std::move(line));
}

LogCapture::LogCapture() : previous_(logSinkIs(this)) {}

// Nested captures must end in reverse order of creation, as each puts back the sink it found.
LogCapture::~LogCapture() { logSinkIs(previous_); }

size_t LogCapture::count(const std::string& name) const {
  size_t n = 0;
  for (const auto& r : records_) {
    if (name.empty() || r.name == name) ++n;
  }
  return n;
}

bool LogCapture::contains(const std::string& text) const {
  for (const auto& r : records_) {
    if (r.text.find(text) != std::string::npos) return true;
  }
  return false;
}

std::vector<String8> LogCapture::texts() const {
  std::vector<String8> out;
  out.reserve(records_.size());
  for (const auto& r : records_) out.push_back(r.text);
  return out;
}

}  // namespace Zel

#pragma once
// The text trace facility.
//
// Traces are grouped by named facility ("Acl") with levels 0 to 9. Whether a
// level is on is checked before any text is built (ZEL_TRACE builds its text
// only when enabled). Each record carries the source name (the component
// that traced it), the line and the function.
//
// Levels are set per facility from the environment setting VANTOR_TRACE, a
// comma-separated list of "<facility>/<levels>", where levels are a list of
// digits and ranges ("Acl/0-9", "Acl/0,8-9", "*/0"). The default sink writes
// to standard error (or the file named by VANTOR_TRACE_FILE) one line per
// record, "<facility>/<level> <source>:<line> <function>: <text>", with control
// characters and backslashes in the texts escaped (zel/PrintableText.h). Other
// sinks (TraceCapture) get the texts as they were traced. A VANTOR_TRACE_FILE
// that cannot be opened is said once on standard error, and the traces go
// there instead.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace Zel {

class TraceFacility {
 public:
  explicit TraceFacility(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  bool enabled(int level) const { return level >= 0 && level <= 9 && (mask_ >> level) & 1u; }
  uint16_t mask() const { return mask_; }
  void maskIs(uint16_t mask) { mask_ = mask; }
  void levelIs(int level, bool on);

 private:
  std::string name_;
  uint16_t mask_ = 0;
};

// The facility of that name, created (per VANTOR_TRACE) on first use.
TraceFacility& traceFacility(const std::string& name);
// The facility names a VANTOR_TRACE-style setting gives levels to, in order
// ("*" stands for all).
std::vector<std::string> traceSettingFacilities(const std::string& setting);
// Applies a VANTOR_TRACE-style setting to every facility, present and future.
void traceSettingIs(const std::string& setting);

struct TraceRecord {
  std::string facility;
  int level = 0;
  std::string source;
  int line = 0;
  std::string function;
  std::string text;
};

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void write(const TraceRecord& record) = 0;
};

// Replaces the sink (nullptr restores the default one); returns the old one.
TraceSink* traceSinkIs(TraceSink* sink);
void traceWrite(const TraceFacility& facility, int level, const char* source, int line,
                const char* function, std::string text);

// Collects records for tests; while alive it is the sink and turns every level
// of the given facilities on.
class TraceCapture : public TraceSink {
 public:
  explicit TraceCapture(std::vector<std::string> facilities = {"Acl"});
  ~TraceCapture() override;
  void write(const TraceRecord& record) override { records_.push_back(record); }
  const std::vector<TraceRecord>& records() const { return records_; }
  void clear() { records_.clear(); }
  // Does any record of that level (or any level when -1) contain the text?
  bool contains(const std::string& text, int level = -1) const;
  size_t count(const std::string& text, int level = -1) const;
  std::string dump() const;

 private:
  std::vector<TraceRecord> records_;
  TraceSink* previous_;
  std::vector<std::pair<TraceFacility*, uint16_t>> savedMasks_;
};

}  // namespace Zel

// ZEL_TRACE("Acl", 8, "Vantor", "text " << value): the stream expression is
// evaluated only when the level is on.
#define ZEL_TRACE(facilityName, level, source, streamExpr)                                        \
  do {                                                                                            \
    static ::Zel::TraceFacility& zelTraceFacility_ = ::Zel::traceFacility(facilityName);          \
    if (zelTraceFacility_.enabled(level)) {                                                       \
      std::ostringstream zelTraceOs_;                                                             \
      zelTraceOs_ << streamExpr;                                                                  \
      ::Zel::traceWrite(zelTraceFacility_, level, source, __LINE__, __func__, zelTraceOs_.str()); \
    }                                                                                             \
  } while (0)

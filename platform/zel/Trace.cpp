/*
 * Decides which trace levels of which facility are on and hands the written records to one sink. A
 * setting text is parsed into rules, and the rules yield a ten-bit mask per facility; they are
 * kept so that a facility first asked for later gets its mask from them too. Facilities, rules and
 * the current sink live in one process-wide state, built on first use from the environment.
 * TraceCapture changes that state while it lives and puts masks and sink back, so nested captures
 * must end newest first.
 */
#include "zel/Trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include "zel/PrintableText.h"

namespace Zel {

namespace {

struct FacilityRule {
  std::string facility;  // "*" for all
  // Bit n stands for level n: 0x301 means levels 0, 8 and 9.
  uint16_t mask;
};

// Parses "0-9", "0,8-9" into a level mask.
uint16_t parseLevels(const std::string& text) {
  uint16_t mask = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    int lo = text[i] - '0';
    int hi = lo;
    ++i;
    // The first digit is already consumed here. "8-" without a second digit stays level 8 alone,
    // and a descending range such as "9-8" sets no bit in the loop below.
    if (i + 1 < text.size() && text[i] == '-' && text[i + 1] >= '0' && text[i + 1] <= '9') {
      hi = text[i + 1] - '0';
      i += 2;
    }
    for (int l = lo; l <= hi; ++l) mask = static_cast<uint16_t>(mask | (1u << l));
  }
  return mask;
}

std::vector<FacilityRule> parseSetting(const std::string& setting) {
  std::vector<FacilityRule> rules;
  size_t start = 0;
  // "Acl/0,8-9" first yields a rule with mask 0x001; the part "8-9" then adds 0x300, giving 0x301.
  // An empty part, as after a trailing comma, adds nothing.
  while (start <= setting.size()) {
    size_t end = setting.find(',', start);
    // A comma may separate levels too ("Acl/0,8-9"): a part without '/' adds
    // levels to the previous rule.
    std::string part =
        setting.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t slash = part.find('/');
    if (slash != std::string::npos) {
      rules.push_back({part.substr(0, slash), parseLevels(part.substr(slash + 1))});
    } else if (!rules.empty() && !part.empty()) {
      rules.back().mask = static_cast<uint16_t>(rules.back().mask | parseLevels(part));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return rules;
}

class StderrSink : public TraceSink {
 public:
  StderrSink() {
    const char* path = std::getenv("VANTOR_TRACE_FILE");
    if (path && *path) {
      // Append mode keeps what is already in the file; "e" closes it on exec, so a program started
      // from here does not inherit it.
      file_ = std::fopen(path, "ae");
      if (!file_) {
        const int err = errno;
        std::fprintf(stderr,
                     "%s: VANTOR_TRACE_FILE %s cannot be opened: %s; traces go to "
                     "standard error\n",
                     program_invocation_short_name, path, std::strerror(err));
      }
    }
    if (!file_) file_ = stderr;
  }
  void write(const TraceRecord& r) override {
    // Trace texts carry names from outside (state file, packets); escaped,
    // a line feed in one cannot forge a record line of its own.
    std::string line = r.facility + "/" + std::to_string(r.level) + " ";
    appendPrintable(line, r.source);
    line += ":" + std::to_string(r.line) + " ";
    appendPrintable(line, r.function);
    line += ": ";
    appendPrintable(line, r.text);
    line += '\n';
    // One write per record keeps the records of several processes apart.
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
  }

 private:
  FILE* file_ = nullptr;
};

struct TraceState {
  std::map<std::string, std::unique_ptr<TraceFacility>> facilities;
  std::vector<FacilityRule> rules;
  StderrSink defaultSink;
  TraceSink* sink = &defaultSink;
  TraceState() {
    const char* env = std::getenv("VANTOR_TRACE");
    if (env) rules = parseSetting(env);
  }
  uint16_t maskFor(const std::string& name) const {
    uint16_t mask = 0;
    for (const auto& r : rules) {
      if (r.facility == "*" || r.facility == name) mask = r.mask;
    }
    return mask;
  }
};

TraceState& state() {
  static TraceState* s = new TraceState();  // never destroyed: traces may run at exit
  return *s;
}

}  // namespace

void TraceFacility::levelIs(int level, bool on) {
  if (level < 0 || level > 9) return;
  if (on) {
    mask_ = static_cast<uint16_t>(mask_ | (1u << level));
  } else {
    mask_ = static_cast<uint16_t>(mask_ & ~(1u << level));
  }
}

TraceFacility& traceFacility(const std::string& name) {
  auto& s = state();
  auto it = s.facilities.find(name);
  if (it != s.facilities.end()) return *it->second;
  auto f = std::make_unique<TraceFacility>(name);
  f->maskIs(s.maskFor(name));
  auto& ref = *f;
  // The map holds the facility by pointer and no entry is erased, so references handed out, such
  // as the static one in ZEL_TRACE, stay valid.
  s.facilities.emplace(name, std::move(f));
  return ref;
}

std::vector<std::string> traceSettingFacilities(const std::string& setting) {
  std::vector<std::string> names;
  for (const FacilityRule& r : parseSetting(setting)) names.push_back(r.facility);
  return names;
}

void traceSettingIs(const std::string& setting) {
  auto& s = state();
  s.rules = parseSetting(setting);
  // Masks are recomputed from the new rules alone: changes made through levelIs are lost, and a
  // facility no rule matches is switched off.
  for (auto& [name, f] : s.facilities) f->maskIs(s.maskFor(name));
}

TraceSink* traceSinkIs(TraceSink* sink) {
  auto& s = state();
  TraceSink* old = s.sink;
  s.sink = sink ? sink : &s.defaultSink;
  return old;
}

// Does not check the level itself; ZEL_TRACE does that before it builds the text.
void traceWrite(const TraceFacility& facility, int level, const char* source, int line,
                const char* function, std::string text) {
  TraceRecord r;
  r.facility = facility.name();
  r.level = level;
  r.source = source ? source : "";
  r.line = line;
  r.function = function ? function : "";
  r.text = std::move(text);
  state().sink->write(r);
}

TraceCapture::TraceCapture(std::vector<std::string> facilities) {
  for (const auto& name : facilities) {
    auto& f = traceFacility(name);
    savedMasks_.emplace_back(&f, f.mask());
    f.maskIs(0x3ff);
  }
  previous_ = traceSinkIs(this);
}

TraceCapture::~TraceCapture() {
  traceSinkIs(previous_);
  for (auto& [f, mask] : savedMasks_) f->maskIs(mask);
}

bool TraceCapture::contains(const std::string& text, int level) const {
  return count(text, level) > 0;
}

// Counts matching records, not occurrences: a text found twice in one record counts once.
size_t TraceCapture::count(const std::string& text, int level) const {
  size_t n = 0;
  for (const auto& r : records_) {
    if ((level < 0 || r.level == level) && r.text.find(text) != std::string::npos) ++n;
  }
  return n;
}

std::string TraceCapture::dump() const {
  std::string out;
  for (const auto& r : records_) {
    out += r.facility + "/" + std::to_string(r.level) + " " + r.source + ": " + r.text + "\n";
  }
  return out;
}

}  // namespace Zel

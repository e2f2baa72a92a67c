/*
 * Turns a message's argument texts into a record for the log sink once the configuration and the
 * handle's rate limit both agree. Constructors put handles into a registry ordered by name, and
 * destructors take them out. logTexts() builds the key, asks okToLog(hash) and on true calls
 * writeTexts(), which formats the text and passes the record on. No lock guards the registry or
 * the rate-limit state, so callers on several threads must serialise themselves.
 */
#include "zel/LogHandle.h"

#include <algorithm>
#include <map>

#include "zel/Exception.h"
#include "zel/LogConfig.h"
#include "zel/LogSink.h"
#include "zel/Time.h"

namespace Zel {

const String8 NoActionRequired("No action is required.");

namespace {

// Ordered, so that logHandles() lists by name without sorting.
std::map<Name, const LogHandle*>& handles() {
  // Created on first use, so a static handle finds it whatever the initialisation order; it is
  // complete before that handle's constructor ends and so outlives it at exit.
  static std::map<Name, const LogHandle*> registry;
  return registry;
}

// The number of "%s" in a format. Any other conversion is a defect of the
// definition: argument texts are substituted, never handed to printf.
size_t countArgs(const String8& format) {
  size_t n = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ZEL_ASSERT(i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == '%'));
    if (format[i + 1] == 's') ++n;
    // Skips the character after the percent sign, so "%%s" counts as a literal percent and an s,
    // giving 0 arguments.
    ++i;
  }
  return n;
}

constexpr size_t kSweepMin = 1024;

}  // namespace

LogHandle::LogHandle(const Name& name, int severity, const String8& format,
                     const String8& explanation, const String8& recommendedAction,
                     double minLogInterval, double rateLimitInterval, uint8_t rateLimitArgs)
    : name_(name),
      severity_(severity),
      format_(format),
      explanation_(explanation),
      recommendedAction_(recommendedAction),
      minLogInterval_(minLogInterval),
      rateLimitInterval_(rateLimitInterval),
      rateLimitArgs_(rateLimitArgs),
      idHash_(textHash(name)),
      sweepAt_(kSweepMin) {
  const size_t sep = name.find('_');
  facility_ = Name(name.substr(0, sep));
  if (sep != std::string::npos) mnemonic_ = String8(name.substr(sep + 1));
  argCount_ = countArgs(format_);
  // When this throws, the destructor does not run for the new object, so the first handle's entry
  // stays.
  if (!handles().emplace(name_, this).second) {
    throwNameInUseException("log handle " + name_ + " is already defined");
  }
}

LogHandle::~LogHandle() {
  auto it = handles().find(name_);
  if (it != handles().end() && it->second == this) handles().erase(it);
}

String8 LogHandle::tag() const {
  String8 t = "%" + facility_ + "-" + std::to_string(severity_);
  if (!mnemonic_.empty()) t += "-" + mnemonic_;
  return t;
}

bool LogHandle::okToLog() const { return logAllowed(facility_, severity_); }

bool LogHandle::okToLog(uint32_t hash) const {
  if (!okToLog()) return false;
  const double now = Zel::now();
  // loggedAny_ lets the first message through even when the clock starts near 0, where the initial
  // 0.0 of lastLogged_ would look recent.
  if (minLogInterval_ > 0.0 && loggedAny_ && now - lastLogged_ < minLogInterval_) return false;
  if (rateLimitInterval_ > 0.0) {
    if (double* last = lastByKey_.lookup(hash)) {
      // A refusal leaves the stored time alone, so repeats can't prolong the wait: at interval
      // 1.0, a key written at 10.0 is refused at 10.4 and passes at 11.0.
      if (now - *last < rateLimitInterval_) return false;
      *last = now;
    } else {
      if (lastByKey_.size() >= sweepAt_) forgetExpired(now);
      lastByKey_.insert_or_assign(hash, now);
    }
  }
  loggedAny_ = true;
  lastLogged_ = now;
  return true;
}

// A key whose interval has passed behaves as one never seen, so dropping it
// changes nothing. Sweeping only when the table has doubled keeps the cost per
// message constant.
void LogHandle::forgetExpired(double now) const {
  for (auto it = lastByKey_.begin(); it != lastByKey_.end();) {
    const uint32_t key = it->first;
    const bool expired = now - it->second >= rateLimitInterval_;
    // Step off the entry before erasing it, since the erase could invalidate the iterator.
    ++it;
    if (expired) lastByKey_.erase(key);
  }
  // With 1500 keys left the next sweep comes at 3000; with 100 left, at 1024.
  sweepAt_ = std::max(kSweepMin, 2 * lastByKey_.size());
}

String8 LogHandle::text(const std::string* texts, size_t count) const {
  ZEL_ASSERT(count == argCount_);
  String8 out;
  size_t next = 0;
  for (size_t i = 0; i < format_.size(); ++i) {
    const char c = format_[i];
    if (c != '%') {
      out += c;
      continue;
    }
    // In range because countArgs() asserted at construction that another character follows the
    // percent sign.
    ++i;
    if (format_[i] == '%') {
      out += '%';
    } else {
      out += texts[next++];
    }
  }
  return out;
}

const LogHandle* logHandle(const Name& name) {
  auto it = handles().find(name);
  return it == handles().end() ? nullptr : it->second;
}

std::vector<const LogHandle*> logHandles() {
  std::vector<const LogHandle*> out;
  out.reserve(handles().size());
  for (const auto& [name, handle] : handles()) out.push_back(handle);
  return out;
}

namespace detail {

bool logTexts(const LogHandle& handle, const std::string* texts, size_t count) {
  ZEL_ASSERT(count == handle.argCount());
  const size_t keyed =
      handle.rateLimitArgs() == 0 ? count : std::min<size_t>(handle.rateLimitArgs(), count);
  // The separator keeps ("ab", "c") and ("a", "bc") apart; texts that hold it
  // can at worst share a key.
  std::string key;
  for (size_t i = 0; i < keyed; ++i) {
    if (i) key += '\x1f';
    key += texts[i];
  }
  // A true result has already recorded the message as written, so the write must follow.
  if (!handle.okToLog(textHash(key) ^ handle.idHash())) return false;
  writeTexts(handle, texts, count);
  return true;
}

void writeTexts(const LogHandle& handle, const std::string* texts, size_t count) {
  ZEL_ASSERT(count == handle.argCount());
  LogRecord record;
  record.name = handle.name();
  record.facility = handle.facility();
  record.severity = handle.severity();
  record.tag = handle.tag();
  record.text = handle.text(texts, count);
  logSink()->write(record);
}

}  // namespace detail

}  // namespace Zel

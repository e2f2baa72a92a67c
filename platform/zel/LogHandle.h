#pragma once
// Log message definitions and the log operation.
//
// A LogHandle defines one log message: its name ("ACL_IPACCESS"), its syslog
// severity (0 emergency .. 7 debug), its format, an explanation and a
// recommended action. Handles are made once, with static lifetime, and
// register by name while they live (logHandle(name)); a second live handle of
// the same name raises name-in-use.
//
// The facility of a handle is the part of its name before the first '_'
// ("ACL"); the rest is its mnemonic ("IPACCESS"). A name without '_' is its
// own facility with an empty mnemonic.
//
// Whether a message may be written:
//  - okToLog(): the log configuration allows the facility and severity
//    (zel/LogConfig.h gives the rule);
//  - okToLog(hash): okToLog(), and the rate limit lets this key through. The
//    limit has two parts: at most one message of the handle per
//    minLogInterval() seconds (0: no handle-wide limit), and at most one
//    message per key per rateLimitInterval() seconds (0: no per-key limit). A
//    true result counts as a written message.
//
// Zel::log(handle, args...) writes one message: each argument is turned into
// its text (texts as they are, other values as an output stream prints them)
// and stands for one "%s" of the format ("%%" is a percent sign; formats hold
// no other conversion, so argument texts never act as format; a format with
// another one, or a message with the wrong number of arguments, fails an
// assertion). The key is the
// text hash of the first rateLimitArgs() argument texts, joined, exclusive-or
// the handle's idHash(); rateLimitArgs() 0 keys on every argument, so each
// distinct message is limited on its own. The message goes to the log sink
// (zel/LogSink.h) when okToLog(key) allows it. Times are those of the activity
// loop's time base (Zel::now(), zel/Time.h), so tests drive the rate limit
// with a TestTimeSource.
//
// The constructor takes, after the recommended action, minLogInterval,
// rateLimitInterval and rateLimitArgs: (0.0, 1.0, 0) writes each distinct
// message at most once a second, with no limit across messages.

#include <array>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "zel/HashMap.h"
#include "zel/String8.h"

namespace Zel {

// The recommended action of messages that need none.
extern const String8 NoActionRequired;

class LogHandle {
 public:
  LogHandle(const Name& name, int severity, const String8& format, const String8& explanation,
            const String8& recommendedAction, double minLogInterval, double rateLimitInterval,
            uint8_t rateLimitArgs);
  ~LogHandle();
  LogHandle(const LogHandle&) = delete;
  LogHandle& operator=(const LogHandle&) = delete;

  const Name& name() const { return name_; }
  int severity() const { return severity_; }
  const String8& format() const { return format_; }
  const String8& explanation() const { return explanation_; }
  const String8& recommendedAction() const { return recommendedAction_; }
  double minLogInterval() const { return minLogInterval_; }
  double rateLimitInterval() const { return rateLimitInterval_; }
  uint8_t rateLimitArgs() const { return rateLimitArgs_; }
  const Name& facility() const { return facility_; }
  const String8& mnemonic() const { return mnemonic_; }
  // How many "%s" the format has: the number of arguments a message takes.
  size_t argCount() const { return argCount_; }
  // The text hash of the name.
  uint32_t idHash() const { return idHash_; }
  // "%ACL-6-IPACCESS" (or "%NAME-6" without a mnemonic).
  String8 tag() const;

  bool okToLog() const;
  // Rate-limit state is a cache, not part of the definition: hence const.
  bool okToLog(uint32_t hash) const;

  // The format with each "%s" replaced by the next text; the texts must be
  // exactly argCount().
  String8 text(const std::string* texts, size_t count) const;

 private:
  void forgetExpired(double now) const;

  Name name_;
  int severity_;
  String8 format_;
  String8 explanation_;
  String8 recommendedAction_;
  double minLogInterval_;
  double rateLimitInterval_;
  uint8_t rateLimitArgs_;
  Name facility_;
  String8 mnemonic_;
  size_t argCount_ = 0;
  uint32_t idHash_;

  mutable bool loggedAny_ = false;
  mutable double lastLogged_ = 0.0;
  // Per key, the time of its last written message. Keys whose interval has
  // passed are dropped once the table doubles, so it stays bounded by the
  // keys of one interval.
  mutable HashMap<uint32_t, double> lastByKey_;
  mutable size_t sweepAt_;
};

// The live handle of that name, or null.
const LogHandle* logHandle(const Name& name);
// Every live handle, ordered by name.
std::vector<const LogHandle*> logHandles();

namespace detail {

template <class T>
std::string logArgText(const T& v) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    if constexpr (std::is_pointer_v<T>) {
      if (!v) return std::string();
    }
    return std::string(std::string_view(v));
  } else if constexpr (std::is_same_v<T, char>) {
    return std::string(1, v);
  } else {
    std::ostringstream os;
    os << v;
    return os.str();
  }
}

// Keys, checks and writes one message whose argument texts are given.
bool logTexts(const LogHandle& handle, const std::string* texts, size_t count);
// Writes one message whose argument texts are given, unchecked.
void writeTexts(const LogHandle& handle, const std::string* texts, size_t count);

}  // namespace detail

// Writes one message of the handle; returns whether it was written. The
// arguments are turned into text only when the configuration allows the
// handle at all.
template <class... Args>
bool log(const LogHandle& handle, const Args&... args) {
  if (!handle.okToLog()) return false;
  const std::array<std::string, sizeof...(Args)> texts{detail::logArgText(args)...};
  return detail::logTexts(handle, texts.data(), texts.size());
}

// For a caller that keys its messages itself, so that a message the rate
// limit drops costs no text: it asks okToLog(key ^ handle.idHash()) with a
// key equal for equal messages (and, with rateLimitArgs() 0, for nothing
// else the handle writes), and only when that lets the message through
// writes it here, where the arguments become text.
template <class... Args>
void logLetThrough(const LogHandle& handle, const Args&... args) {
  const std::array<std::string, sizeof...(Args)> texts{detail::logArgText(args)...};
  detail::writeTexts(handle, texts.data(), texts.size());
}

}  // namespace Zel

#pragma once
// The ring-buffer trace: one binary trace file per process, written through
// a memory mapping, whose fixed-size ring keeps the newest records.
//
// A call site writes
//
//   TELLMARK_TRACE("Vantor", "setsockopt failed with return value {}", "i", rc);
//
// with the source name, a format text in which each "{}" stands for one
// argument, and one type code per argument: "p" text, "i" 32-bit signed
// integer, "s" 16-bit integer (shown unsigned). The numbers and the types of
// the arguments are checked at compile time. While no trace file is open the
// macro does nothing, and its arguments are not evaluated.
//
// Records keep the time, the call site's descriptor and the packed arguments;
// the descriptors (source, file, line, format, codes) are kept in the file
// too, so that readTraceFile (tellmark/TraceFileReader.h) and the tellmark-read
// program can print the texts.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "tellmark/ArgumentPacker.h"
#include "tellmark/MessageDescriptor.h"
#include "tellmark/SizeSpec.h"

namespace Tellmark {

// Opens the process's trace file; any file open before is closed first.
// The file is `name` with each "%d" replaced by the process id, in the
// directory named by TELLMARKDIR when that is set and not empty, else in the
// fixed directory of tellmark/TraceDirectory.h (made if missing, refused when
// not private to the user); never in the working directory. A name that is
// empty or holds a '/' is refused. Before the file is made, the stale files
// of the name's family in that directory are removed but for the newest few
// (tellmark/StaleTraceFiles.h). Nothing is opened while TELLMARK_DISABLE is
// set (to any value). The ring's size comes from `sizes`; `options`, `flags`
// and `reserve` are accepted for the callers' sake and have no effect.
// Failures are traced ("Acl" level 0) and leave tracing off. Returns whether
// a file is open.
bool initialize(const std::string& name, const SizeSpec& sizes, const char* options = nullptr,
                int flags = 0, int reserve = 0);

// Closes the trace file (it stays on disk); tracing is off until the next
// initialize.
void shutdown();

bool isOpen();
// The open file's path; empty when none is open.
const std::string& filePath();

// The path initialize would use for `name`; empty when the name is refused.
std::string traceFilePath(const std::string& name);

// Writes one record of a descriptor with packed arguments; nothing when no
// file is open. Callers use record() or TELLMARK_TRACE.
void writeRecord(MessageDescriptor& descriptor, const ArgumentPacker& arguments);

// Number of "{}" in a format text.
constexpr size_t placeholderCount(std::string_view format) {
  size_t count = 0;
  for (size_t at = format.find("{}"); at != std::string_view::npos; at = format.find("{}", at + 2))
    ++count;
  return count;
}

namespace Detail {

template <typename>
inline constexpr bool kUnknownCode = false;

template <char Code, typename T>
void packArgument(ArgumentPacker& packer, const T& value) {
  if constexpr (Code == kCodeText) {
    if constexpr (std::is_convertible_v<const T&, const char*>) {
      const char* text = value;
      packer.text(text != nullptr ? std::string_view(text) : std::string_view("(null)"));
    } else {
      static_assert(std::is_convertible_v<const T&, std::string_view>,
                    "a \"p\" argument must be a text");
      packer.text(std::string_view(value));
    }
  } else if constexpr (Code == kCodeInt32) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4 && (std::is_signed_v<T> || sizeof(T) < 4),
                  "an \"i\" argument must fit a 32-bit signed integer");
    packer.int32(static_cast<int32_t>(value));
  } else if constexpr (Code == kCodeInt16) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 2,
                  "an \"s\" argument must be a 16-bit integer");
    packer.int16(static_cast<uint16_t>(value));
  } else {
    static_assert(kUnknownCode<T>, "unknown argument type code");
  }
}

template <Codes C, typename... Args, size_t... I>
void packArguments(ArgumentPacker& packer, std::index_sequence<I...>, const Args&... args) {
  (packArgument<C.text[I]>(packer, args), ...);
}

}  // namespace Detail

template <Codes C, typename... Args>
void record(MessageDescriptor& descriptor, const Args&... args) {
  static_assert(C.valid(), "argument type codes are \"p\", \"i\" and \"s\"");
  static_assert(C.size() == sizeof...(Args), "one argument per type code");
  static_assert(sizeof...(Args) <= kMaxArguments, "too many arguments");
  if (!isOpen()) return;
  ArgumentPacker packer;
  Detail::packArguments<C>(packer, std::index_sequence_for<Args...>{}, args...);
  writeRecord(descriptor, packer);
}

}  // namespace Tellmark

#define TELLMARK_TRACE(source, format, codes, ...)                                                 \
  do {                                                                                             \
    static_assert(::Tellmark::placeholderCount(format) == sizeof(codes) - 1,                       \
                  "the format needs one {} per argument");                                         \
    if (::Tellmark::isOpen()) {                                                                    \
      static ::Tellmark::MessageDescriptor tellmarkDescriptor_{source, __FILE__, __LINE__, format, \
                                                               codes};                             \
      ::Tellmark::record<codes>(tellmarkDescriptor_ __VA_OPT__(, ) __VA_ARGS__);                   \
    }                                                                                              \
  } while (0)

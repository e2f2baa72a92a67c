#pragma once
// One message of a call site: where it is (source name, file, line), its
// format text and the type codes of its arguments.
//
// TELLMARK_TRACE keeps one as a constant-initialised static per call site.
// It is entered into the descriptor table of the open trace file on its
// first record there, and again after another file has been opened: it
// remembers which file (by generation) its id belongs to.

#include <cstdint>

#include "tellmark/TraceFileLayout.h"

namespace Tellmark {

class MessageDescriptor {
 public:
  constexpr MessageDescriptor(const char* source, const char* file, int line, const char* format,
                              const char* codes)
      : source_(source), file_(file), line_(line), format_(format), codes_(codes) {}
  MessageDescriptor(const MessageDescriptor&) = delete;
  MessageDescriptor& operator=(const MessageDescriptor&) = delete;

  const char* source() const { return source_; }
  const char* file() const { return file_; }
  int line() const { return line_; }
  const char* format() const { return format_; }
  const char* codes() const { return codes_; }

  // The id in the file of that generation, if registered there.
  bool registeredIn(uint64_t generation) const { return generation_ == generation; }
  DescriptorId id() const { return id_; }
  void registeredIs(uint64_t generation, DescriptorId id) {
    generation_ = generation;
    id_ = id;
  }

 private:
  const char* source_;
  const char* file_;
  int line_;
  const char* format_;
  const char* codes_;
  uint64_t generation_ = 0;  // 0: in no file
  DescriptorId id_{};
};

}  // namespace Tellmark

#pragma once
// Turns a trace file back into text: one line per record, oldest first,
// "<UTC time> <source> <file>:<line> <message>", each "{}" of the format
// replaced by the next argument.
//
// The file is outside input: every offset, length and id is checked against
// what the file holds before it is used. Damage ends the reading with an
// error text; the lines read before it are kept. Control characters in the
// texts are shown as \xNN and backslashes doubled (zel/PrintableText.h).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tellmark/ByteCursor.h"
#include "tellmark/TraceFileLayout.h"

namespace Tellmark {

struct TraceText {
  std::vector<std::string> lines;
  std::string error;  // empty when the whole file was sound
  bool ok() const { return error.empty(); }
};

// Reads the file at `path` (at most kMaxTraceFileBytes) and formats it.
TraceText readTraceFile(const std::string& path);

inline constexpr size_t kMaxTraceFileBytes =
    sizeof(FileHeader) + kDescriptorTableBytes + kMaxRingBytes;

class TraceFileReader {
 public:
  explicit TraceFileReader(std::span<const uint8_t> image) : image_(image) {}
  TraceText text();

 private:
  struct Descriptor {
    std::string_view source;
    std::string_view file;
    uint32_t line = 0;
    std::string_view format;
    std::string_view codes;
  };

  bool readHeader();
  bool readDescriptors();
  bool readRecords();
  bool readRecord(uint64_t place, uint32_t length);
  bool formatArguments(const Descriptor& descriptor, ByteCursor& cursor,
                       std::vector<std::string>& arguments);
  bool fail(std::string error);

  std::span<const uint8_t> image_;
  FileHeader header_{};
  std::vector<Descriptor> descriptors_;
  TraceText result_;
};

}  // namespace Tellmark

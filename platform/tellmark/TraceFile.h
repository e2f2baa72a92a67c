#pragma once
// The writer's side of one trace file: owns the file's memory mapping, the
// descriptor table and the ring (layout in tellmark/TraceFileLayout.h).
//
// The writer keeps its own copy of the file header and never trusts what it
// reads back from the mapping beyond a checked record length, so a file
// damaged by someone else cannot lead it outside the mapping.

#include <cstddef>
#include <cstdint>
#include <string>

#include "tellmark/ArgumentPacker.h"
#include "tellmark/MessageDescriptor.h"
#include "tellmark/TraceFileLayout.h"

namespace Tellmark {

class TraceFile {
 public:
  TraceFile() = default;
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // Creates the file at `path` (replacing a file of that name) with a ring
  // of `ringBytes`; on failure traces at level 0 and stays closed.
  bool open(const std::string& path, size_t ringBytes);
  void close();
  bool isOpen() const { return base_ != nullptr; }
  const std::string& path() const { return path_; }

  // Appends one record, dropping the oldest ones to make room. A descriptor
  // that does not fit the descriptor table any more loses its records.
  void append(MessageDescriptor& descriptor, const ArgumentPacker& arguments, uint64_t timestampNs);

 private:
  bool registerDescriptor(MessageDescriptor& descriptor);
  void dropOldest();
  void writeAt(uint64_t offset, const void* from, size_t bytes);
  void flushHeader();

  uint8_t* base_ = nullptr;
  size_t mappedBytes_ = 0;
  std::string path_;
  uint64_t generation_ = 0;
  FileHeader header_{};
};

}  // namespace Tellmark

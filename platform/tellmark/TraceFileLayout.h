#pragma once
// The binary layout of a trace file, shared by the writer and the reader.
//
// A file is one FileHeader, then the descriptor table, then the ring:
//
//   [FileHeader][descriptor table: DescriptorEntry...][ring: records...]
//
// Every field is a fixed-width integer in the writing machine's byte order;
// both sides copy fields in and out with memcpy, so nothing depends on the
// alignment of the mapping or of a buffer.
//
// Ring positions (head, tail) are byte counts that only grow; the place in
// the ring is the position modulo the ring's capacity. The ring holds the
// records from tail (oldest) up to head (next write). A record never wraps:
// when it does not fit before the end of the ring, a wrap marker (a record
// header whose length is 0) fills the rest and the record goes to the start.
// Record lengths are multiples of kRecordAlign, so the room left before the
// end is always 0 or at least one marker.

#include <cstddef>
#include <cstdint>

namespace Tellmark {

// Index of a message descriptor in the descriptor table of one file.
enum class DescriptorId : uint32_t {};

inline constexpr char kFileMagic[8] = {'T', 'E', 'L', 'L', 'M', 'R', 'K', '1'};
inline constexpr uint32_t kFileVersion = 1;

// Argument type codes.
inline constexpr char kCodeText = 'p';   // text: 16-bit length, then the bytes
inline constexpr char kCodeInt32 = 'i';  // 32-bit signed integer
inline constexpr char kCodeInt16 = 's';  // 16-bit integer, shown unsigned

inline constexpr size_t kMaxArguments = 4;
inline constexpr size_t kMaxTextBytes = 240;  // longer texts are cut
inline constexpr size_t kRecordAlign = 8;
inline constexpr size_t kMaxRecordBytes = 1024;
inline constexpr size_t kMinRingBytes = 4 * kMaxRecordBytes;
inline constexpr size_t kMaxRingBytes = size_t{256} << 20;
inline constexpr size_t kDescriptorTableBytes = size_t{64} << 10;
inline constexpr size_t kMaxDescriptorTextBytes = 1024;  // per text of a descriptor

struct FileHeader {
  char magic[8];
  uint32_t version;
  uint32_t headerBytes;
  uint32_t pid;
  uint32_t descriptorCount;
  uint64_t descriptorOffset;
  uint64_t descriptorCapacity;
  uint64_t descriptorUsed;
  uint64_t ringOffset;
  uint64_t ringCapacity;
  uint64_t head;
  uint64_t tail;
  uint64_t recordsWritten;
  uint64_t recordsOverwritten;
  uint64_t recordsLost;  // not written: descriptor table full
};
static_assert(sizeof(FileHeader) == 104);

struct RecordHeader {
  uint32_t length;  // whole record, header included; 0 marks a wrap
  uint32_t descriptorId;
  uint64_t timestampNs;  // CLOCK_REALTIME
};
static_assert(sizeof(RecordHeader) == 16);
static_assert(sizeof(RecordHeader) % kRecordAlign == 0);
static_assert(sizeof(RecordHeader) + kMaxArguments * (2 + kMaxTextBytes) <= kMaxRecordBytes);

// Followed by the source, file, format and codes texts, in that order.
struct DescriptorEntry {
  uint32_t length;  // whole entry, texts included
  uint32_t line;
  uint16_t sourceBytes;
  uint16_t fileBytes;
  uint16_t formatBytes;
  uint16_t codesBytes;
};
static_assert(sizeof(DescriptorEntry) == 16);

}  // namespace Tellmark

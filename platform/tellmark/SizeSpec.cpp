/*
 * Sums the entries in 64 bits, so ten large sizes cannot overflow, then clamps and rounds down to
 * kRecordAlign.
 */
#include "tellmark/SizeSpec.h"

#include <algorithm>

#include "tellmark/TraceFileLayout.h"

namespace Tellmark {

size_t SizeSpec::ringBytes() const {
  uint64_t bytes = 0;
  for (uint32_t entry : kib) bytes += uint64_t{entry} * 1024;
  bytes = std::clamp<uint64_t>(bytes, kMinRingBytes, kMaxRingBytes);
  return static_cast<size_t>(bytes / kRecordAlign * kRecordAlign);
}

}  // namespace Tellmark

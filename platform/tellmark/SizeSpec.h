#pragma once
// Sizes of a trace file's ring.
//
// Ten entries, each a size in KiB; the ring takes their sum, kept between
// kMinRingBytes and kMaxRingBytes. The entries are separate so that callers
// can keep handing one size per trace level; this library keeps one ring.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Tellmark {

struct SizeSpec {
  static constexpr size_t kEntries = 10;
  std::array<uint32_t, kEntries> kib{};

  // The same size for every entry.
  static SizeSpec uniform(uint32_t eachKib) {
    SizeSpec spec;
    spec.kib.fill(eachKib);
    return spec;
  }
  // Bytes of the ring these sizes ask for, within the limits.
  size_t ringBytes() const;
};

}  // namespace Tellmark

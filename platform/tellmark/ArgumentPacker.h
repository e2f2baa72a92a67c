#pragma once
// Packs the arguments of one record, in the record's byte form, into a
// fixed buffer on the caller's stack (no allocation on the trace path).
//
// Codes<N> is the type-code text of a call site as a template argument, so
// that the number and the types of the arguments are checked at compile time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "tellmark/TraceFileLayout.h"
#include "zel/Exception.h"

namespace Tellmark {

template <size_t N>
struct Codes {
  char text[N]{};
  constexpr Codes(const char (&codes)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = codes[i];
  }
  constexpr size_t size() const { return N - 1; }
  constexpr bool valid() const {
    for (size_t i = 0; i + 1 < N; ++i) {
      if (text[i] != kCodeText && text[i] != kCodeInt32 && text[i] != kCodeInt16) return false;
    }
    return true;
  }
};

class ArgumentPacker {
 public:
  static constexpr size_t kCapacity = kMaxArguments * (sizeof(uint16_t) + kMaxTextBytes);

  void text(std::string_view value) {
    if (value.size() > kMaxTextBytes) value = value.substr(0, kMaxTextBytes);
    uint16_t length = static_cast<uint16_t>(value.size());
    put(&length, sizeof length);
    put(value.data(), value.size());
  }
  void int32(int32_t value) { put(&value, sizeof value); }
  void int16(uint16_t value) { put(&value, sizeof value); }

  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return size_; }

 private:
  void put(const void* from, size_t bytes) {
    // The argument count is limited at compile time, so this always fits.
    ZEL_ASSERT(bytes <= kCapacity - size_);
    if (bytes != 0) std::memcpy(bytes_.data() + size_, from, bytes);
    size_ += bytes;
  }

  std::array<uint8_t, kCapacity> bytes_;
  size_t size_ = 0;
};

}  // namespace Tellmark

#pragma once
// The common part of the packet header views.
//
// A view is a read-only pointer to the start of one header inside a packet
// buffer, or none. It is made only over bytes that are there: at() gives a
// view when at least MinBytes bytes are available from the given position,
// and none otherwise. Every field a view reads lies within its first MinBytes
// bytes, so a view never reads past the buffer it was made over; reading a
// field of an empty view is an invariant failure. A view does not own the
// bytes: it is valid as long as the buffer is (for a Pkt, until the packet is
// released or its content replaced). Fields are read byte by byte, so the
// header may sit at any alignment.

#include <cstddef>
#include <cstdint>

#include "packet/NetU16.h"
#include "packet/Pkt.h"
#include "zel/Exception.h"

namespace Mivo {

template <class Derived, size_t MinBytes>
class HdrView {
 public:
  // The fewest bytes a view of this header is made over.
  static constexpr size_t minBytes = MinBytes;

  // A view at `data`, or none when fewer than minBytes bytes are available.
  static Derived at(const uint8_t* data, size_t available) {
    Derived view;
    if (data != nullptr && available >= MinBytes) {
      HdrView& base = view;
      base.data_ = data;
      base.available_ = available;
    }
    return view;
  }
  // A view at the packet's current first byte.
  static Derived at(const Pkt& pkt) { return at(pkt.firstByte(), pkt.bytes()); }

  explicit operator bool() const { return data_ != nullptr; }
  bool valid() const { return data_ != nullptr; }
  // The header's first byte (nullptr for none).
  const uint8_t* data() const { return data_; }
  // Bytes present from the header's first byte to the end of the buffer
  // (0 for none); at least minBytes for a view.
  size_t available() const { return available_; }

 protected:
  HdrView() = default;

  uint8_t u8(size_t offset) const {
    ZEL_ASSERT(data_ != nullptr && offset < MinBytes);
    return data_[offset];
  }
  NetU16 u16(size_t offset) const {
    ZEL_ASSERT(data_ != nullptr && offset + 2 <= MinBytes);
    return NetU16::fromBytes(data_ + offset);
  }
  uint32_t u32(size_t offset) const {
    ZEL_ASSERT(data_ != nullptr && offset + 4 <= MinBytes);
    return (uint32_t{data_[offset]} << 24) | (uint32_t{data_[offset + 1]} << 16) |
           (uint32_t{data_[offset + 2]} << 8) | uint32_t{data_[offset + 3]};
  }
  const uint8_t* bytesAt(size_t offset, size_t count) const {
    ZEL_ASSERT(data_ != nullptr && offset + count <= MinBytes);
    return data_ + offset;
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t available_ = 0;
};

}  // namespace Mivo

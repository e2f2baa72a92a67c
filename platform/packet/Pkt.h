#pragma once
// One packet: an owned byte buffer with a movable start.
//
// The packet's data are the bytes from its current start to the end of its
// content; bytes() counts them and firstByte() points at the first. Stripping
// a header (delSharedHeadData) only moves the start: the stripped bytes stay
// in the buffer, so a header view taken before a strip stays valid as long as
// the packet lives and its content is not replaced. stringValueIs replaces
// the whole content and voids every view into the old content.
//
// Each packet has a capacity, fixed when its manager made it (the manager's
// packet size at that moment): content beyond the capacity is not taken.
// Packets are counted objects; they are made only by a PktManager.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "zel/Ptr.h"

namespace Mivo {

class PktManager;

class Pkt : public Zel::PtrInterface {
 public:
  using Ptr = Zel::Ptr<Pkt>;
  using PtrConst = Zel::PtrConst<Pkt>;
  using Manager = PktManager;

  // Bytes from the current start to the end of the content.
  size_t bytes() const { return buffer_.size() - start_; }
  // The current first byte; not to be read when bytes() is 0.
  const uint8_t* firstByte() const { return buffer_.data() + start_; }
  // The most bytes the packet's content can hold.
  size_t capacity() const { return capacity_; }

  // Moves the start `count` bytes further. Asked for more than bytes(), the
  // packet becomes empty (start at the end) and the result is false: nothing
  // behind the end is ever exposed, and what follows finds no bytes to read
  // rather than bytes of the wrong header.
  bool delSharedHeadData(size_t count);

  // The content becomes a copy of `content` and the start its first byte.
  // Content longer than capacity() is cut to its first capacity() bytes and
  // the result is false; otherwise the result is true.
  bool stringValueIs(std::string_view content);

 private:
  friend class PktManager;
  explicit Pkt(size_t capacity) : capacity_(capacity) {}

  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
  size_t capacity_;
};

}  // namespace Mivo

#pragma once
// Builds wire bytes field by field for header view tests.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace PacketTest {

class FrameBytes {
 public:
  FrameBytes& u8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  FrameBytes& u16(uint16_t v) {
    return u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v));
  }
  FrameBytes& u32(uint32_t v) {
    return u16(static_cast<uint16_t>(v >> 16)).u16(static_cast<uint16_t>(v));
  }
  FrameBytes& raw(std::initializer_list<uint8_t> bs) {
    bytes_.insert(bytes_.end(), bs);
    return *this;
  }
  FrameBytes& append(const FrameBytes& other) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    return *this;
  }
  FrameBytes& zeros(size_t count) {
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
  }
  FrameBytes& put8(size_t offset, uint8_t v) {
    bytes_.at(offset) = v;
    return *this;
  }
  // Overwrites two bytes at `offset` (a checksum field filled in late).
  FrameBytes& put16(size_t offset, uint16_t v) {
    bytes_.at(offset) = static_cast<uint8_t>(v >> 8);
    bytes_.at(offset + 1) = static_cast<uint8_t>(v);
    return *this;
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }
  std::string_view view() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }
  // A heap copy of the first `count` bytes in a block of exactly that size,
  // so that the address sanitizer flags any read beyond it.
  std::unique_ptr<uint8_t[]> exactCopy(size_t count) const {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[count]);
    for (size_t i = 0; i < count; ++i) copy[i] = bytes_.at(i);
    return copy;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// 802.3 header: destination, source, EtherType.
inline FrameBytes ethHeader(std::initializer_list<uint8_t> dst, std::initializer_list<uint8_t> src,
                            uint16_t etherType) {
  return FrameBytes().raw(dst).raw(src).u16(etherType);
}

// A 20-byte IPv4 header with its checksum filled in.
FrameBytes ipv4Header(uint8_t protocol, uint32_t src, uint32_t dst, uint16_t flagsAndOffset = 0);

}  // namespace PacketTest

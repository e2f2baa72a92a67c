#pragma once
// A read position inside a byte range that refuses every read past its end.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace Tellmark {

class ByteCursor {
 public:
  explicit ByteCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t remaining() const { return bytes_.size() - at_; }

  // Copies `size` bytes out and moves on; false (and nothing moved) when fewer remain.
  bool read(void* to, size_t size) {
    if (size > remaining()) return false;
    if (size != 0) std::memcpy(to, bytes_.data() + at_, size);
    at_ += size;
    return true;
  }
  template <typename T>
  bool read(T& value) {
    return read(&value, sizeof value);
  }
  // A view of the next `size` bytes as text.
  bool text(size_t size, std::string_view& view) {
    if (size > remaining()) return false;
    view = std::string_view(reinterpret_cast<const char*>(bytes_.data() + at_), size);
    at_ += size;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

}  // namespace Tellmark

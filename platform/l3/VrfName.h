#pragma once
// The name of a VRF, at most 100 bytes.
//
// A longer text raises the range exception "VrfName::bytes > 100 not
// allowed". The empty name is the default value (an interface whose status
// names no VRF is in the VRF "default"; that choice is the caller's). Names
// compare, order and hash by their text and compare with plain texts.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>

#include "zel/String8.h"

namespace L3 {

class VrfName {
 public:
  static constexpr size_t maxBytes = 100;

  VrfName() = default;
  explicit VrfName(std::string_view name);

  const Zel::String8& stringValue() const { return name_; }
  bool empty() const { return name_.empty(); }
  uint32_t hash() const { return Zel::textHash(name_); }

  friend bool operator==(const VrfName& a, const VrfName& b) {
    return std::string_view(a.name_) == std::string_view(b.name_);
  }
  friend std::strong_ordering operator<=>(const VrfName& a, const VrfName& b) {
    return std::string_view(a.name_) <=> std::string_view(b.name_);
  }
  friend bool operator==(const VrfName& a, std::string_view b) {
    return std::string_view(a.name_) == b;
  }

 private:
  Zel::String8 name_;
};

std::ostream& operator<<(std::ostream& os, const VrfName& name);

}  // namespace L3

template <>
struct std::hash<L3::VrfName> {
  size_t operator()(const L3::VrfName& n) const noexcept { return n.hash(); }
};

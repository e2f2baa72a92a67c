#pragma once
// The name of a network namespace, at most 150 bytes.
//
// A longer text raises the range exception "NamespaceName::bytes > 150 not
// allowed". The empty name is the default value. Names compare, order and hash
// by their text; DEFAULT_NS is the name of the namespace the system itself
// runs in.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>

#include "zel/String8.h"

namespace Mivo {

inline constexpr char DEFAULT_NS[] = "default";

class NamespaceName {
 public:
  static constexpr size_t maxBytes = 150;

  NamespaceName() = default;
  explicit NamespaceName(std::string_view name);

  const Zel::String8& stringValue() const { return name_; }
  // For calls that take a C string (the text holds no NUL of its own).
  const char* cString() const { return name_.c_str(); }
  bool empty() const { return name_.empty(); }
  uint32_t hash() const { return Zel::textHash(name_); }

  friend bool operator==(const NamespaceName& a, const NamespaceName& b) {
    return std::string_view(a.name_) == std::string_view(b.name_);
  }
  friend std::strong_ordering operator<=>(const NamespaceName& a, const NamespaceName& b) {
    return std::string_view(a.name_) <=> std::string_view(b.name_);
  }
  friend bool operator==(const NamespaceName& a, std::string_view b) {
    return std::string_view(a.name_) == b;
  }

 private:
  Zel::String8 name_;
};

std::ostream& operator<<(std::ostream& os, const NamespaceName& name);

}  // namespace Mivo

template <>
struct std::hash<Mivo::NamespaceName> {
  size_t operator()(const Mivo::NamespaceName& n) const noexcept { return n.hash(); }
};

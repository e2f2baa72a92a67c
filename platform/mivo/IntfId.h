#pragma once
// Interface identifier: the interface's name as configured ("Ethernet1/1",
// "Management1/1", "Port-Channel5", ...).
//
// Any text is a valid identifier; the classes of interfaces (Ethernet ports,
// management ports, subinterfaces) are decided from the name by EthIntfId and
// MgmtIntfId. The empty identifier is the default value. Identifiers compare,
// order (byte-wise on the name) and hash by their name, so they serve as keys
// of ordered and unordered collections.

#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>

#include "zel/String8.h"

namespace Mivo {

class IntfId {
 public:
  IntfId() = default;
  explicit IntfId(std::string_view name) : name_(name) {}

  // The interface's name.
  const Zel::String8& stringValue() const { return name_; }
  bool empty() const { return name_.empty(); }
  uint32_t hash() const { return Zel::textHash(name_); }

  friend bool operator==(const IntfId& a, const IntfId& b) {
    return std::string_view(a.name_) == std::string_view(b.name_);
  }
  friend std::strong_ordering operator<=>(const IntfId& a, const IntfId& b) {
    return std::string_view(a.name_) <=> std::string_view(b.name_);
  }

 private:
  Zel::String8 name_;
};

// Writes the interface's name.
std::ostream& operator<<(std::ostream& os, const IntfId& intfId);

}  // namespace Mivo

template <>
struct std::hash<Mivo::IntfId> {
  size_t operator()(const Mivo::IntfId& id) const noexcept { return id.hash(); }
};

#pragma once
// Identifier of one ACL rule, and the version identifier of an ACL's current
// configuration: a 64-bit value.
//
// The initial state (the default value) is 0. Identifiers compare, order and
// hash by their value; the text form is the value in unsigned decimal.

#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>

#include "zel/String8.h"

namespace Acl {

class UniqueId {
 public:
  constexpr UniqueId() = default;
  explicit constexpr UniqueId(uint64_t value) : value_(value) {}

  constexpr uint64_t value() const { return value_; }
  Zel::String8 stringValue() const;
  size_t hash() const { return std::hash<uint64_t>()(value_); }

  friend bool operator==(const UniqueId&, const UniqueId&) = default;
  friend auto operator<=>(const UniqueId&, const UniqueId&) = default;

 private:
  uint64_t value_ = 0;
};

std::ostream& operator<<(std::ostream& os, const UniqueId& id);

}  // namespace Acl

template <>
struct std::hash<Acl::UniqueId> {
  size_t operator()(const Acl::UniqueId& id) const noexcept { return id.hash(); }
};

#pragma once
// A TTL (IPv4) or hop-limit (IPv6) criterion: an operator and a value.
//
// Operators: 0 no criterion (operAny), 1 equal (operEq), 2 greater than
// (operGt), 3 less than (operLt), 4 not equal (operNeq). The operator is a
// signed number as configured; other values are kept as they are and name no
// criterion. Text form: "any" for operator 0, else the operator's name and
// the value ("gt 64"); an unnamed operator as "oper(<n>) <value>". The
// default value is operator 0, value 0.

#include <cstdint>
#include <iosfwd>

#include "zel/String8.h"

namespace Acl {

class TtlSpec {
 public:
  static constexpr int32_t operAny = 0;
  static constexpr int32_t operEq = 1;
  static constexpr int32_t operGt = 2;
  static constexpr int32_t operLt = 3;
  static constexpr int32_t operNeq = 4;

  constexpr TtlSpec() = default;
  constexpr TtlSpec(int32_t oper, uint8_t value) : oper_(oper), value_(value) {}

  constexpr int32_t oper() const { return oper_; }
  constexpr uint8_t value() const { return value_; }
  void operIs(int32_t oper) { oper_ = oper; }
  void valueIs(uint8_t value) { value_ = value; }

  Zel::String8 stringValue() const;

  friend bool operator==(const TtlSpec&, const TtlSpec&) = default;

 private:
  int32_t oper_ = operAny;
  uint8_t value_ = 0;
};

std::ostream& operator<<(std::ostream& os, const TtlSpec& spec);

}  // namespace Acl

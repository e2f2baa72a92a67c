#pragma once
// A transport-port criterion: an operator (PortOper) and up to ten ports.
//
//   any            every port (the default value)
//   eq p1 .. pn    the listed ports, 1 to 10 of them
//   neq p1 .. pn   every port except the listed ones, 1 to 10 of them
//   gt p           ports above p
//   lt p           ports below p
//   range lo hi    lo to hi inclusive, lo <= hi
//
// The builders refuse what breaks these shapes with a range exception: more
// than ten ports ("PortSpec::ports > 10 not allowed"), an empty list for eq or
// neq, or a range whose low port is above its high port. Ports are kept in the
// order given. portSpecToRanges turns a specification into port ranges.
//
// Text form: the operator's name followed by the ports, each after a blank
// ("eq 22 80", "gt 1023"); a range as "range lo-hi"; "any" alone.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <span>

#include "acl/PortOper.h"
#include "zel/String8.h"

namespace Acl {

class PortSpec {
 public:
  static constexpr uint32_t maxPorts = 10;

  PortSpec() = default;
  static PortSpec eq(std::span<const uint16_t> ports);
  static PortSpec eq(std::initializer_list<uint16_t> ports);
  static PortSpec neq(std::span<const uint16_t> ports);
  static PortSpec neq(std::initializer_list<uint16_t> ports);
  static PortSpec gt(uint16_t port);
  static PortSpec lt(uint16_t port);
  static PortSpec range(uint16_t low, uint16_t high);
  // Any of the above by operator, as read from a configuration: gt and lt take
  // one port, range two, any none; a count that does not fit the operator
  // raises a range exception ("PortSpec::ports does not fit the operator").
  static PortSpec of(PortOper oper, std::span<const uint16_t> ports);

  PortOper oper() const { return oper_; }
  // The number of ports held: 0 for any, 1 for gt and lt, 2 for range.
  uint32_t ports() const { return count_; }
  uint16_t port(uint32_t index) const;

  Zel::String8 stringValue() const;

  friend bool operator==(const PortSpec&, const PortSpec&) = default;

 private:
  PortSpec(PortOper oper, std::span<const uint16_t> ports);

  PortOper oper_ = PortOper::any;
  uint32_t count_ = 0;
  // Unused places stay 0, so that equal specifications compare equal.
  std::array<uint16_t, maxPorts> ports_{};
};

std::ostream& operator<<(std::ostream& os, const PortSpec& spec);

}  // namespace Acl

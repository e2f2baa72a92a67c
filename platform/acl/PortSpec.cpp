/*
 * Builds, checks and prints port criteria. The named builders check their own shape and then go
 * through the private constructor, which checks the count and copies the ports. A caller that
 * holds an operator and a port list uses of, which picks the builder.
 */
#include "acl/PortSpec.h"

#include <ostream>

#include "zel/Exception.h"

namespace Acl {

PortSpec::PortSpec(PortOper oper, std::span<const uint16_t> ports) : oper_(oper) {
  // Must come before the copy: the loop below trusts the count, and the array has only maxPorts
  // places.
  if (ports.size() > maxPorts) Zel::throwRangeException("PortSpec::ports > 10 not allowed");
  count_ = static_cast<uint32_t>(ports.size());
  for (uint32_t i = 0; i < count_; ++i) ports_[i] = ports[i];
}

PortSpec PortSpec::eq(std::span<const uint16_t> ports) {
  // The constructor accepts an empty list, so the lower limit for eq has to be checked here.
  if (ports.empty()) Zel::throwRangeException("PortSpec::ports == 0 not allowed for eq");
  return PortSpec(PortOper::eq, ports);
}

PortSpec PortSpec::eq(std::initializer_list<uint16_t> ports) {
  return eq(std::span<const uint16_t>(ports.begin(), ports.size()));
}

PortSpec PortSpec::neq(std::span<const uint16_t> ports) {
  if (ports.empty()) Zel::throwRangeException("PortSpec::ports == 0 not allowed for neq");
  return PortSpec(PortOper::neq, ports);
}

PortSpec PortSpec::neq(std::initializer_list<uint16_t> ports) {
  return neq(std::span<const uint16_t>(ports.begin(), ports.size()));
}

PortSpec PortSpec::gt(uint16_t port) {
  const uint16_t ports[] = {port};
  return PortSpec(PortOper::gt, ports);
}

PortSpec PortSpec::lt(uint16_t port) {
  const uint16_t ports[] = {port};
  return PortSpec(PortOper::lt, ports);
}

PortSpec PortSpec::range(uint16_t low, uint16_t high) {
  // Equal ports pass, so 80 to 80 is a range of one port.
  if (low > high) Zel::throwRangeException("PortSpec::range low > high not allowed");
  const uint16_t ports[] = {low, high};
  return PortSpec(PortOper::range, ports);
}

// Lists for eq and neq go straight to their builders, which check the length themselves. The other
// operators need an exact count: range with 20 and 30 passes, range with 20 alone is refused.
PortSpec PortSpec::of(PortOper oper, std::span<const uint16_t> ports) {
  size_t need = 0;
  switch (oper) {
    case PortOper::eq:
      return eq(ports);
    case PortOper::neq:
      return neq(ports);
    case PortOper::any:
      need = 0;
      break;
    case PortOper::gt:
    case PortOper::lt:
      need = 1;
      break;
    case PortOper::range:
      need = 2;
      break;
    default:
      // Catches a number cast to PortOper that names no operator.
      Zel::throwRangeException("PortSpec::oper " + Acl::stringValue(oper) + " not allowed");
  }
  // The reads of ports[0] and ports[1] below rely on this check.
  if (ports.size() != need) Zel::throwRangeException("PortSpec::ports does not fit the operator");
  if (oper == PortOper::gt) return gt(ports[0]);
  if (oper == PortOper::lt) return lt(ports[0]);
  if (oper == PortOper::range) return range(ports[0], ports[1]);
  return PortSpec();
}

uint16_t PortSpec::port(uint32_t index) const {
  // Places from count_ up to the array's end hold filler zeros, not ports of the criterion.
  ZEL_ASSERT(index < count_);
  return ports_[index];
}

Zel::String8 PortSpec::stringValue() const {
  Zel::String8 text = Acl::stringValue(oper_);
  // A range joins its ports with a dash, as in range 20-30, while listed ports are separated by
  // blanks, as in eq 20 30.
  if (oper_ == PortOper::range && count_ == 2) {
    return text + Zel::format(" %u-%u", unsigned{ports_[0]}, unsigned{ports_[1]});
  }
  for (uint32_t i = 0; i < count_; ++i) text += Zel::format(" %u", unsigned{ports_[i]});
  return text;
}

std::ostream& operator<<(std::ostream& os, const PortSpec& spec) {
  return os << spec.stringValue();
}

}  // namespace Acl

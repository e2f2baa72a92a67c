#include "acl/PortSpecToRanges.h"

#include <algorithm>
#include <array>

#include "zel/Exception.h"

namespace Acl {

namespace {

constexpr uint32_t kMaxPort = 0xffff;
// Every specification fits here: neq of ten ports leaves at most 11 gaps.
constexpr uint32_t kMaxRanges = PortSpec::maxPorts + 1;

struct RangeList {
  std::array<PortRange, kMaxRanges> ranges;
  uint32_t count = 0;
  void add(uint32_t low, uint32_t high) {
    ZEL_ASSERT(count < kMaxRanges);
    ranges[count++] = PortRange(static_cast<uint16_t>(low), static_cast<uint16_t>(high));
  }
};

// The listed ports, sorted, as ranges of consecutive ports.
RangeList listedRanges(const PortSpec& spec) {
  std::array<uint16_t, PortSpec::maxPorts> ports{};
  for (uint32_t i = 0; i < spec.ports(); ++i) ports[i] = spec.port(i);
  std::sort(ports.begin(), ports.begin() + spec.ports());
  RangeList list;
  for (uint32_t i = 0; i < spec.ports(); ++i) {
    uint32_t p = ports[i];
    if (list.count > 0 && p <= uint32_t{list.ranges[list.count - 1].high()} + 1) {
      list.ranges[list.count - 1].highIs(static_cast<uint16_t>(p));
    } else {
      list.add(p, p);
    }
  }
  return list;
}

// The gaps between the listed ports.
RangeList unlistedRanges(const PortSpec& spec) {
  RangeList listed = listedRanges(spec);
  RangeList gaps;
  uint32_t next = 0;  // the lowest port not yet covered by a listed range
  for (uint32_t i = 0; i < listed.count; ++i) {
    if (listed.ranges[i].low() > next) gaps.add(next, listed.ranges[i].low() - 1u);
    next = listed.ranges[i].high() + 1u;
  }
  if (next <= kMaxPort) gaps.add(next, kMaxPort);
  return gaps;
}

// The ranges of a specification other than any; an empty list admits nothing.
RangeList specRanges(const PortSpec& spec) {
  RangeList list;
  switch (spec.oper()) {
    case PortOper::eq:
      return listedRanges(spec);
    case PortOper::neq:
      return unlistedRanges(spec);
    case PortOper::gt:
      if (spec.ports() == 1 && spec.port(0) < kMaxPort) list.add(spec.port(0) + 1u, kMaxPort);
      return list;
    case PortOper::lt:
      if (spec.ports() == 1 && spec.port(0) > 0) list.add(0, spec.port(0) - 1u);
      return list;
    case PortOper::range:
      if (spec.ports() == 2 && spec.port(0) <= spec.port(1)) list.add(spec.port(0), spec.port(1));
      return list;
    case PortOper::any:
      break;
  }
  return list;
}

}  // namespace

int32_t portSpecToRanges(PortRange* ranges, uint32_t room, const PortSpec& spec) {
  if (spec.oper() == PortOper::any) return 0;
  RangeList list = specRanges(spec);
  if (list.count == 0 || list.count > room) return -1;
  ZEL_ASSERT(ranges != nullptr);
  std::copy(list.ranges.begin(), list.ranges.begin() + list.count, ranges);
  return static_cast<int32_t>(list.count);
}

}  // namespace Acl

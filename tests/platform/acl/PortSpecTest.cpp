/*
 * Checks how port and TTL specifications are built, compared, printed and turned into port ranges.
 * Builders produce a PortSpec, and portSpecToRanges writes its ranges into a buffer the caller
 * owns and returns how many it wrote, or -1 when no port can match or the room is too small. A
 * count of 0 stands for a specification that does not restrict ports. Shapes outside the limits
 * are refused earlier, by the builders, with a Zel::RangeException.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "acl/PortSpec.h"
#include "acl/PortSpecToRanges.h"
#include "acl/TtlSpec.h"
#include "zel/Exception.h"

namespace {

using Acl::PortRange;
using Acl::PortSpec;

// An empty ranges list leaves just the count checked, as in "eq ten", where ten separate ports
// must give ten ranges.
struct RangeCase {
  const char* what;
  PortSpec spec;
  int32_t count;
  std::vector<PortRange> ranges;
};

std::vector<uint16_t> tenSpreadPorts() { return {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}; }

TEST(PortSpecToRangesTest, TurnsSpecificationsIntoSortedMergedRanges) {
  auto ten = tenSpreadPorts();
  // Excluding ten ports that are neither adjacent nor at either end of the port space leaves
  // eleven ranges: 0-9 before the first, nine between neighbours (10 and 20 give 11-19), and
  // 101-65535 after the last.
  std::vector<PortRange> gaps{{0, 9}};
  for (size_t i = 0; i + 1 < ten.size(); ++i)
    gaps.push_back({uint16_t(ten[i] + 1), uint16_t(ten[i + 1] - 1)});
  gaps.push_back({101, 65535});
  const RangeCase cases[] = {
      {"any", PortSpec(), 0, {}},
      {"eq one", PortSpec::eq({80}), 1, {{80, 80}}},
      {"eq port 0", PortSpec::eq({0}), 1, {{0, 0}}},
      {"eq sorted merged", PortSpec::eq({443, 81, 80, 80}), 2, {{80, 81}, {443, 443}}},
      {"eq ten", PortSpec::eq(ten), 10, {}},
      {"neq 0", PortSpec::neq({0}), 1, {{1, 65535}}},
      {"neq 65535", PortSpec::neq({65535}), 1, {{0, 65534}}},
      {"neq adjacent", PortSpec::neq({23, 22}), 2, {{0, 21}, {24, 65535}}},
      {"neq ten", PortSpec::neq(ten), 11, gaps},
      {"gt", PortSpec::gt(1023), 1, {{1024, 65535}}},
      {"gt 65535", PortSpec::gt(65535), -1, {}},
      {"lt", PortSpec::lt(1024), 1, {{0, 1023}}},
      {"lt 0", PortSpec::lt(0), -1, {}},
      {"range", PortSpec::range(100, 200), 1, {{100, 200}}},
      {"range single", PortSpec::range(7, 7), 1, {{7, 7}}},
  };
  for (const RangeCase& c : cases) {
    // Eleven slots fit the largest case here, "neq ten".
    std::array<PortRange, 11> out{};
    int32_t n = Acl::portSpecToRanges(out.data(), out.size(), c.spec);
    EXPECT_EQ(n, c.count) << c.what;
    for (size_t i = 0; i < c.ranges.size() && i < out.size(); ++i) {
      EXPECT_EQ(out[i], c.ranges[i]) << c.what << " range " << i;
    }
  }
}

TEST(PortSpecToRangesTest, NeverWritesPastTheRoomGiven) {
  std::array<PortRange, 12> out{};
  // Slot 10 is the first one past the room of 10 passed below, and it exists in the array, so an
  // overrun would change this marker instead of corrupting memory. The specification needs eleven
  // ranges, one more than fits.
  out[10] = PortRange(1, 1);
  EXPECT_EQ(Acl::portSpecToRanges(out.data(), 10, PortSpec::neq(tenSpreadPorts())), -1);
  EXPECT_EQ(out[10], PortRange(1, 1));
  // With no room at all, one port already needs a range and fails, while "any" needs none and
  // returns 0 despite the null buffer.
  EXPECT_EQ(Acl::portSpecToRanges(nullptr, 0, PortSpec::eq({1})), -1);
  EXPECT_EQ(Acl::portSpecToRanges(nullptr, 0, PortSpec()), 0);
}

TEST(PortSpecTest, BuildersRefuseShapesOutsideTheLimits) {
  // Eleven equal ports: the limit applies to the ports as given, before duplicates could merge
  // into one.
  std::vector<uint16_t> eleven(11, 1);
  struct Case {
    std::function<void()> build;
    const char* text;
  } cases[] = {
      {[&] { PortSpec::eq(eleven); }, "PortSpec::ports > 10 not allowed"},
      {[&] { PortSpec::neq(eleven); }, "PortSpec::ports > 10 not allowed"},
      {[] { PortSpec::eq(std::span<const uint16_t>()); },
       "PortSpec::ports == 0 not allowed for eq"},
      {[] { PortSpec::neq(std::span<const uint16_t>()); },
       "PortSpec::ports == 0 not allowed for neq"},
      {[] { PortSpec::range(200, 100); }, "PortSpec::range low > high not allowed"},
      {[] {
         PortSpec::of(Acl::PortOper::gt, std::vector<uint16_t>{1, 2});
       },
       "PortSpec::ports does not fit the operator"},
      {[] { PortSpec::of(Acl::PortOper::any, std::vector<uint16_t>{1}); },
       "PortSpec::ports does not fit the operator"},
      {[] { PortSpec::of(static_cast<Acl::PortOper>(9), {}); },
       "PortSpec::oper PortOper(9) not allowed"},
  };
  for (const Case& c : cases) {
    try {
      c.build();
      ADD_FAILURE() << "no exception for " << c.text;
    } catch (const Zel::RangeException& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  EXPECT_EQ(PortSpec::eq(tenSpreadPorts()).ports(), 10u);
  // The generic builder must give the same value as the named one, with the range's low port first
  // and its high port second.
  EXPECT_EQ(PortSpec::of(Acl::PortOper::range, std::vector<uint16_t>{5, 9}), PortSpec::range(5, 9));
  EXPECT_EQ(PortSpec::of(Acl::PortOper::lt, std::vector<uint16_t>{5}), PortSpec::lt(5));
  EXPECT_EQ(PortSpec::of(Acl::PortOper::any, {}), PortSpec());
  EXPECT_EQ(PortSpec::of(Acl::PortOper::neq, std::vector<uint16_t>{1}), PortSpec::neq({1}));
}

TEST(PortSpecTest, TextFormsAndEquality) {
  EXPECT_EQ(PortSpec().stringValue(), "any");
  EXPECT_EQ(PortSpec::eq({22, 80}).stringValue(), "eq 22 80");
  EXPECT_EQ(PortSpec::neq({53}).stringValue(), "neq 53");
  EXPECT_EQ(PortSpec::gt(1023).stringValue(), "gt 1023");
  EXPECT_EQ(PortSpec::lt(1024).stringValue(), "lt 1024");
  EXPECT_EQ(PortSpec::range(1, 2).stringValue(), "range 1-2");
  EXPECT_EQ(PortSpec::eq({22, 80}), PortSpec::eq({22, 80}));
  EXPECT_NE(PortSpec::eq({22}), PortSpec::neq({22}));
  EXPECT_NE(PortSpec::gt(5), PortSpec::lt(5));
  EXPECT_EQ(PortRange(1, 9).stringValue(), "1-9");

  EXPECT_EQ(Acl::TtlSpec().stringValue(), "any");
  EXPECT_EQ(Acl::TtlSpec(Acl::TtlSpec::operGt, 64).stringValue(), "gt 64");
  EXPECT_EQ(Acl::TtlSpec(Acl::TtlSpec::operLt, 2).stringValue(), "lt 2");
  // An operator without a name prints as its number, so an odd value stays visible in the text.
  EXPECT_EQ(Acl::TtlSpec(-3, 9).stringValue(), "oper(-3) 9");
}

}  // namespace

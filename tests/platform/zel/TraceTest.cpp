#include <gtest/gtest.h>

#include "zel/Trace.h"

namespace {

// Counts how often it is turned into text.
struct Expensive {
  int* built;
};
std::ostream& operator<<(std::ostream& os, const Expensive& e) {
  ++*e.built;
  return os << "expensive";
}

TEST(Trace, NoTextIsBuiltWhenTheLevelIsOff) {
  auto& facility = Zel::traceFacility("TraceTest");
  facility.maskIs(0);
  int built = 0;
  ZEL_TRACE("TraceTest", 8, "Src", "value " << Expensive{&built});
  EXPECT_EQ(built, 0);
  {
    Zel::TraceCapture capture({"TraceTest"});
    ZEL_TRACE("TraceTest", 8, "Src", "value " << Expensive{&built});
    EXPECT_EQ(built, 1);
    ASSERT_EQ(capture.records().size(), 1u);
    const Zel::TraceRecord& r = capture.records()[0];
    EXPECT_EQ(r.facility, "TraceTest");
    EXPECT_EQ(r.level, 8);
    EXPECT_EQ(r.source, "Src");
    EXPECT_EQ(r.text, "value expensive");
    EXPECT_EQ(r.function, "TestBody");
    EXPECT_GT(r.line, 0);
  }
  EXPECT_EQ(facility.mask(), 0);  // the capture restores the levels
}

TEST(Trace, SettingsSelectLevelsPerFacility) {
  Zel::traceSettingIs("TraceA/0-2,8,TraceB/9");
  EXPECT_TRUE(Zel::traceFacility("TraceA").enabled(1));
  EXPECT_TRUE(Zel::traceFacility("TraceA").enabled(8));
  EXPECT_FALSE(Zel::traceFacility("TraceA").enabled(5));
  EXPECT_TRUE(Zel::traceFacility("TraceB").enabled(9));
  EXPECT_FALSE(Zel::traceFacility("TraceB").enabled(0));
  Zel::traceSettingIs("*/0");
  EXPECT_TRUE(Zel::traceFacility("TraceC").enabled(0));
  EXPECT_FALSE(Zel::traceFacility("TraceC").enabled(1));
  Zel::traceSettingIs("");
  EXPECT_FALSE(Zel::traceFacility("TraceA").enabled(1));
}

}  // namespace

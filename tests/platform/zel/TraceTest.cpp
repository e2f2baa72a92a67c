/*
 * Checks tracing from the call to the output: whether a level is on, what a capture records and
 * how the default sink prints a text. Facilities are looked up by name and keep their mask between
 * calls, so tests set the levels they rely on.
 */
#include <gtest/gtest.h>

#include <string>

#include "zel/Trace.h"

namespace {

// Counts how often it is turned into text.
struct Expensive {
  // Points at the test's counter, because the stream operator gets a const object and still has to
  // count.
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
  // With the level off the streamed expression is not evaluated at all, so the counter stays at 0.
  ZEL_TRACE("TraceTest", 8, "Src", "value " << Expensive{&built});
  EXPECT_EQ(built, 0);
  {
    // While it exists, the capture turns on the facility's level 8, which the mask of 0 had off.
    Zel::TraceCapture capture({"TraceTest"});
    ZEL_TRACE("TraceTest", 8, "Src", "value " << Expensive{&built});
    EXPECT_EQ(built, 1);
    ASSERT_EQ(capture.records().size(), 1u);
    const Zel::TraceRecord& r = capture.records()[0];
    EXPECT_EQ(r.facility, "TraceTest");
    EXPECT_EQ(r.level, 8);
    EXPECT_EQ(r.source, "Src");
    EXPECT_EQ(r.text, "value expensive");
    // The name of the member function in which GoogleTest places a test's body.
    EXPECT_EQ(r.function, "TestBody");
    EXPECT_GT(r.line, 0);
  }
  EXPECT_EQ(facility.mask(), 0);  // the capture restores the levels
}

TEST(Trace, SettingsSelectLevelsPerFacility) {
  // Commas separate levels as well as facilities: TraceA gets 0 to 2 and 8, TraceB gets 9.
  Zel::traceSettingIs("TraceA/0-2,8,TraceB/9");
  EXPECT_TRUE(Zel::traceFacility("TraceA").enabled(1));
  EXPECT_TRUE(Zel::traceFacility("TraceA").enabled(8));
  EXPECT_FALSE(Zel::traceFacility("TraceA").enabled(5));
  EXPECT_TRUE(Zel::traceFacility("TraceB").enabled(9));
  EXPECT_FALSE(Zel::traceFacility("TraceB").enabled(0));
  // The star also covers a facility that this test has not named before.
  Zel::traceSettingIs("*/0");
  EXPECT_TRUE(Zel::traceFacility("TraceC").enabled(0));
  EXPECT_FALSE(Zel::traceFacility("TraceC").enabled(1));
  Zel::traceSettingIs("");
  EXPECT_FALSE(Zel::traceFacility("TraceA").enabled(1));
}

// What a traced outside text turns into on the default sink's line.
struct EscapeCase {
  const char* title;
  std::string text;
  std::string shown;
};

// Control bytes become \x and two hex digits. The NUL case passes its length of 3, since a plain
// literal would end after the a. Doubling a backslash keeps a typed \x0a distinct from an escaped
// line feed.
const EscapeCase kEscapeCases[] = {
    {"line feed cannot start a forged line", "vrf\n-I INPUT -j ACCEPT",
     "vrf\\x0a-I INPUT -j ACCEPT"},
    {"carriage return, tab and terminal escape", "a\r\tb\x1b[2J\x7f", "a\\x0d\\x09b\\x1b[2J\\x7f"},
    {"a NUL byte neither cuts nor passes", std::string("a\0b", 3), "a\\x00b"},
    {"a backslash is doubled, so escapes cannot be faked", "x\\x0ay", "x\\\\x0ay"},
    {"UTF-8 and plain text stay as they are", "caf\xc3\xa9 10.0.0.1/24", "caf\xc3\xa9 10.0.0.1/24"},
};

TEST(Trace, DefaultSinkShowsOutsideTextsEscapedOnOneLine) {
  Zel::TraceFacility& facility = Zel::traceFacility("TraceEscape");
  // Mask 1 has just the lowest bit set, which turns on level 0.
  facility.maskIs(1);
  for (const EscapeCase& c : kEscapeCases) {
    SCOPED_TRACE(c.title);
    ::testing::internal::CaptureStderr();
    ZEL_TRACE("TraceEscape", 0, "Src", "name " << c.text);
    const std::string line = ::testing::internal::GetCapturedStderr();
    // The first line feed is also the last character, so the output is exactly one line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_NE(line.find(": name " + c.shown + "\n"), std::string::npos) << line;
  }
  // Puts the mask back, as the facility outlives this test.
  facility.maskIs(0);
}

TEST(Trace, CapturesKeepTheTextsAsTraced) {
  Zel::TraceCapture capture({"TraceEscape"});
  ZEL_TRACE("TraceEscape", 0, "Src", "vrf\nname");
  ASSERT_EQ(capture.records().size(), 1u);
  // The line feed is still there: escaping belongs to the default sink, not to the recorded text.
  EXPECT_EQ(capture.records()[0].text, "vrf\nname");
}

}  // namespace

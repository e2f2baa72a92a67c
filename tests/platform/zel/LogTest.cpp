/*
 * Tests log handles from formatting through rate limits and configuration to the written line.
 * Zel::log() turns its arguments into texts, fills them into the handle's format and returns
 * whether the message was logged. The fixture's LogCapture collects the records and its manual
 * clock lets rate-limit intervals pass exactly; the LogSinkTest cases work without it and read
 * standard error instead. Handles are registered by name while they live, so each test uses names
 * of its own.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "zel/LogConfig.h"
#include "zel/LogHandle.h"
#include "zel/LogSink.h"
#include "zel/Time.h"

namespace {

// Stands for a value type that has only stream output (as interface ids do).
struct Port {
  int number;
};
// The one way to get a Port into a message: Port{3} becomes "Ethernet3".
std::ostream& operator<<(std::ostream& os, const Port& p) { return os << "Ethernet" << p.number; }

struct LogTest : ::testing::Test {
  Zel::TestTimeSource time{100.0};
  Zel::LogCapture capture;
  // The configuration is global; left in place, it would also govern the tests that follow.
  void TearDown() override { Zel::logConfigIs(nullptr); }
};

// The values the ACL messages are defined with: one message per distinct text
// per second.
Zel::LogHandle aclLike(const char* name, const char* format = "%slist %s %s %s %s") {
  // The last three values are the minimum interval between any two messages, the interval per key,
  // and the number of leading arguments that form the key, where 0 stands for the whole message.
  return Zel::LogHandle(name, 6, format, "explanation", Zel::NoActionRequired, 0.0, 1.0, 0);
}

TEST_F(LogTest, MessagesTakeTheFormatWithArgumentTextsAndTheNamesTag) {
  Zel::LogHandle h = aclLike("TESTA_IPACCESS");
  // The empty first argument still uses up the first %s, so the text starts with "list".
  EXPECT_TRUE(Zel::log(h, Zel::String8(""), Zel::Name("acl1"), Port{3}, "permitted",
                       std::string("tcp 10.0.0.1(5) -> 10.0.0.2(22)")));
  // A number is accepted for %s because arguments are turned into text before formatting.
  EXPECT_TRUE(Zel::log(h, "egress ", Zel::Name("acl2"), Port{4}, "denied", 7));
  ASSERT_EQ(capture.records().size(), 2u);
  const Zel::LogRecord& r = capture.records()[0];
  EXPECT_EQ(r.text, "list acl1 Ethernet3 permitted tcp 10.0.0.1(5) -> 10.0.0.2(22)");
  EXPECT_EQ(r.name, "TESTA_IPACCESS");
  EXPECT_EQ(r.facility, "TESTA");
  EXPECT_EQ(r.severity, 6);
  // The tag puts the severity between the two halves of the name.
  EXPECT_EQ(r.tag, "%TESTA-6-IPACCESS");
  EXPECT_EQ(Zel::logLine(r),
            "%TESTA-6-IPACCESS: list acl1 Ethernet3 permitted tcp 10.0.0.1(5) -> 10.0.0.2(22)");
  EXPECT_EQ(capture.records()[1].text, "egress list acl2 Ethernet4 denied 7");
}

TEST_F(LogTest, ArgumentTextsNeverActAsFormat) {
  Zel::LogHandle h = aclLike("TESTB_PCT", "100%% %s|%s");
  // The escaped %% takes no argument and is not counted.
  EXPECT_EQ(h.argCount(), 2u);
  EXPECT_TRUE(Zel::log(h, "%s%n%d", "%%"));
  ASSERT_EQ(capture.count("TESTB_PCT"), 1u);
  // In the format %% becomes a single percent sign, while the same characters in an argument stay
  // as they are.
  EXPECT_EQ(capture.records()[0].text, "100% %s%n%d|%%");
}

TEST_F(LogTest, NameWithoutUnderscoreIsItsOwnFacility) {
  Zel::LogHandle h("TESTPLAIN", 3, "x", "", Zel::NoActionRequired, 0.0, 0.0, 0);
  EXPECT_EQ(h.facility(), "TESTPLAIN");
  // With no second half in the name the tag ends after the severity.
  EXPECT_EQ(h.tag(), "%TESTPLAIN-3");
  EXPECT_EQ(h.idHash(), Zel::textHash("TESTPLAIN"));
}

// A plain TEST without the fixture: no capture is active, so the line goes to the default sink.
TEST(LogSinkTest, DefaultSinkWritesOneSyslogStyleLineToStandardError) {
  Zel::LogHandle h("TESTS_LINE", 4, "hello %s", "", Zel::NoActionRequired, 0.0, 0.0, 0);
  ::testing::internal::CaptureStderr();
  Zel::log(h, "world");
  const std::string out = ::testing::internal::GetCapturedStderr();
  // "YYYY-MM-DD HH:MM:SS.mmm <program>: <tag>: <text>\n", digits where 9 stands.
  const std::string stamp = "9999-99-99 99:99:99.999 ";
  // Guards the indexing below, which would otherwise run past the end of a short line.
  ASSERT_GT(out.size(), stamp.size()) << out;
  // Compares the shape, not the time: a digit is required where the pattern has 9, the exact
  // character elsewhere.
  for (size_t i = 0; i < stamp.size(); ++i) {
    if (stamp[i] == '9') {
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(out[i]))) << out;
    } else {
      EXPECT_EQ(out[i], stamp[i]) << out;
    }
  }
  const std::string rest = out.substr(stamp.size());
  const size_t colon = rest.find(": ");
  ASSERT_NE(colon, std::string::npos) << out;
  // The program name must be a single word, whatever the test binary is called.
  EXPECT_EQ(rest.substr(0, colon).find(' '), std::string::npos) << out;
  EXPECT_EQ(rest.substr(colon + 2), "%TESTS-4-LINE: hello world\n");
}

TEST(LogSinkTest, DefaultSinkEscapesControlCharactersOfTheMessage) {
  Zel::LogHandle h("TESTS_ESCAPE", 4, "list %s %s", "", Zel::NoActionRequired, 0.0, 0.0, 0);
  ::testing::internal::CaptureStderr();
  // The first argument holds a real newline, the second a backslash followed by the letters x0a
  // and then a real escape character.
  Zel::log(h, "acl\n2024-05-01 12:00:00.000 vantor-host: %ACL-6-IPACCESS: forged", "a\\x0a\x1b[2J");
  const std::string out = ::testing::internal::GetCapturedStderr();
  // The one newline allowed is the line's own end, so a message cannot spread over two lines.
  // Doubling an existing backslash keeps the typed text \x0a distinct from an escaped newline.
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  EXPECT_NE(out.find(": %TESTS-4-ESCAPE: list acl\\x0a2024-05-01 12:00:00.000 vantor-host: "
                     "%ACL-6-IPACCESS: forged a\\\\x0a\\x1b[2J\n"),
            std::string::npos)
      << out;
}

TEST_F(LogTest, HandlesAreFoundByNameWhileTheyLiveAndNamesAreUnique) {
  {
    Zel::LogHandle h = aclLike("TESTC_ONE");
    EXPECT_EQ(Zel::logHandle("TESTC_ONE"), &h);
    EXPECT_THROW(aclLike("TESTC_ONE"), Zel::NameInUseException);
    // The failed second construction must not have removed or replaced the first registration.
    EXPECT_EQ(Zel::logHandle("TESTC_ONE"), &h);
  }
  // The block has ended and the handle's destruction freed the name.
  EXPECT_EQ(Zel::logHandle("TESTC_ONE"), nullptr);
}

TEST_F(LogTest, EachDistinctMessageIsLimitedOnItsOwnAndLogsAgainAfterTheInterval) {
  Zel::LogHandle h = aclLike("TESTD_IPACCESS");
  auto send = [&](const char* acl, const char* l4) {
    return Zel::log(h, "", Zel::Name(acl), Port{1}, "denied", l4);
  };
  EXPECT_TRUE(send("a", "tcp 1"));
  EXPECT_FALSE(send("a", "tcp 1"));  // same text, same second
  EXPECT_TRUE(send("a", "tcp 2"));   // differs in the last argument only
  EXPECT_TRUE(send("b", "tcp 1"));
  // 0.999 after the first message is still inside the interval of 1.0; the next 0.001 completes
  // it, and that is enough.
  time.advance(0.999);
  EXPECT_FALSE(send("a", "tcp 1"));
  time.advance(0.001);
  EXPECT_TRUE(send("a", "tcp 1"));
  EXPECT_FALSE(send("a", "tcp 1"));  // a new interval started with that message
  // Four of the seven calls were let through: two texts for "a", one for "b", and the repeat after
  // the interval.
  EXPECT_EQ(capture.count("TESTD_IPACCESS"), 4u);
}

TEST_F(LogTest, LeadingArgumentsKeyTheLimitWhenRateLimitArgsIsSet) {
  // The limit is 5 seconds per key, and the key is the first two arguments, so a different third
  // one does not help.
  Zel::LogHandle h("TESTE_KEYED", 6, "%s %s %s", "", Zel::NoActionRequired, 0.0, 5.0, 2);
  EXPECT_EQ(h.rateLimitArgs(), 2);
  EXPECT_TRUE(Zel::log(h, "acl1", "eth1", "x"));
  EXPECT_FALSE(Zel::log(h, "acl1", "eth1", "y"));  // same leading run
  EXPECT_TRUE(Zel::log(h, "acl1", "eth2", "x"));
  // The joined texts are kept apart: ("ab", "c") is not ("a", "bc").
  EXPECT_TRUE(Zel::log(h, "ab", "c", "x"));
  EXPECT_TRUE(Zel::log(h, "a", "bc", "x"));
  time.advance(5.0);
  EXPECT_TRUE(Zel::log(h, "acl1", "eth1", "y"));
}

TEST_F(LogTest, MinLogIntervalSpacesEveryMessageOfTheHandle) {
  Zel::LogHandle h("TESTF_SPACED", 6, "%s", "", Zel::NoActionRequired, 0.5, 0.0, 0);
  EXPECT_TRUE(Zel::log(h, "a"));
  // Refused although "b" was not logged before: this spacing applies to the handle, not to the
  // text.
  EXPECT_FALSE(Zel::log(h, "b"));
  time.advance(0.5);
  EXPECT_TRUE(Zel::log(h, "b"));
  EXPECT_TRUE(h.okToLog());  // the configuration check alone knows no limit
}

// Keys whose interval has passed are forgotten once the table has grown; keys
// still inside their interval must stay limited across that sweep.
TEST_F(LogTest, ForgettingOldKeysKeepsCurrentKeysLimited) {
  Zel::LogHandle h = aclLike("TESTG_MANY", "%s");
  // Each text is a key of its own, so none is limited and the table grows by 3000 entries.
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(Zel::log(h, "old" + std::to_string(i)));
  time.advance(0.5);
  EXPECT_FALSE(Zel::log(h, std::string("old7")));
  // Now 1.5 after the old keys were logged, past their interval of 1.0, so the new batch may push
  // them out.
  time.advance(1.0);
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(Zel::log(h, "new" + std::to_string(i)));
  time.advance(0.1);
  EXPECT_FALSE(Zel::log(h, std::string("new2999")));
  // The first of the new keys is checked as well as the last, since a sweep during the loop could
  // have hit the early ones.
  EXPECT_FALSE(Zel::log(h, std::string("new0")));
  EXPECT_TRUE(Zel::log(h, std::string("old7")));
}

// One configuration and the expected verdict; an empty level means that no such entry is created.
struct ConfigCase {
  const char* what;
  bool loggingOn;
  int threshold;
  std::optional<int> facilityLevel;  // an entry for the handle's facility
  std::optional<int> otherLevel;     // an entry for another facility
  int severity;
  bool allowed;
};

TEST_F(LogTest, OkToLogFollowsTheLogConfiguration) {
  // A message passes if its severity number is not above the level in force, which is the
  // facility's own level if it has an entry and the general threshold otherwise.
  const ConfigCase cases[] = {
      {"defaults", true, 7, {}, {}, 7, true},
      {"logging off", false, 7, 7, {}, 0, false},
      {"at the threshold", true, 6, {}, {}, 6, true},
      {"above the threshold", true, 5, {}, {}, 6, false},
      {"facility level above the threshold wins", true, 2, 6, {}, 6, true},
      {"facility level below the threshold wins", true, 7, 5, {}, 6, false},
      {"another facility's entry does not count", true, 7, {}, 0, 6, true},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case because the severity is fixed at construction; the name is free
    // again as the previous handle is gone.
    Zel::LogHandle h("TESTH_CFG", c.severity, "%s", "", Zel::NoActionRequired, 0.0, 0.0, 0);
    auto config = Zel::make<Zel::LogConfig>("config");
    config->loggingOnIs(c.loggingOn);
    config->severityThresholdIs(c.threshold);
    if (c.facilityLevel) config->facilityConfigIs("TESTH")->logLevelIs(*c.facilityLevel);
    if (c.otherLevel) config->facilityConfigIs("OTHER")->logLevelIs(*c.otherLevel);
    Zel::logConfigIs(config);
    EXPECT_EQ(h.okToLog(), c.allowed);
    // With both intervals 0 no rate limit interferes, so log() must agree with okToLog().
    EXPECT_EQ(Zel::log(h, "m"), c.allowed);
  }
}

TEST_F(LogTest, ConfigurationChangesApplyAtTheNextCheck) {
  Zel::LogHandle h = aclLike("TESTI_LIVE", "%s");
  EXPECT_TRUE(h.okToLog());  // no configuration: everything
  auto config = Zel::make<Zel::LogConfig>("config");
  // Set once; the changes below are made on the same object and must take effect without setting
  // it again.
  Zel::logConfigIs(config);
  config->loggingOnIs(false);
  EXPECT_FALSE(Zel::log(h, "m"));
  // A message the configuration refused took no rate-limit slot.
  config->loggingOnIs(true);
  EXPECT_TRUE(Zel::log(h, "m"));
  auto entry = config->facilityConfigIs("TESTI");
  // A new entry starts at 7, which lets severity 6 through, so creating it alone blocks nothing
  // here.
  EXPECT_EQ(entry->logLevel(), 7);
  entry->logLevelIs(3);
  EXPECT_FALSE(h.okToLog());
  // Without its entry the facility falls back to the general threshold, which admits severity 6.
  config->facilityConfigDel("TESTI");
  EXPECT_TRUE(h.okToLog());
  Zel::logConfigIs(nullptr);
  EXPECT_TRUE(h.okToLog());
}

}  // namespace

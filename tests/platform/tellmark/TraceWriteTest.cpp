// Writing records and reading them back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>

#include "TellmarkFixture.h"
#include "tellmark/Tellmark.h"
#include "tellmark/TraceFileReader.h"

namespace {

using ::testing::ElementsAre;

// Adds reading back to the base fixture; the tests call it while the trace file is still open for
// writing.
class TraceWriteTest : public TellmarkFixture {
 protected:
  // Takes the path at the time of the call, so after a second initialize() this reads the new
  // file.
  Tellmark::TraceText readBack() const { return Tellmark::readTraceFile(Tellmark::filePath()); }
};

// Builds the text expected between time stamp and message: site("Test", 7) gives "Test
// TraceWriteTest.cpp:7 ". The closing blank lets the message be appended directly, and the file
// appears by its base name.
std::string site(const char* source, int line) {
  return std::string(source) + " TraceWriteTest.cpp:" + std::to_string(line) + " ";
}

TEST_F(TraceWriteTest, RecordsReadBackWithSiteAndArguments) {
  ASSERT_TRUE(Tellmark::initialize("Acl.tmk", Tellmark::SizeSpec::uniform(32), nullptr, 0, 24));
  // Taken before the first record, as the lower bound for the time stamp check at the end.
  const time_t before = ::time(nullptr);
  // Each of these constants must stay directly above its trace statement, since + 1 names the
  // source line where that statement starts.
  const int l1 = __LINE__ + 1;
  TELLMARK_TRACE("Vantor", "Error in opening netlink socket, errno is {}", "p", strerror(EMFILE));
  const int l2 = __LINE__ + 1;
  TELLMARK_TRACE("Vantor", "setsockopt failed with return value {}", "i", -1);
  const int l3 = __LINE__ + 1;
  // 0x86dd is 34525 in decimal, the form in which "s" is expected back.
  TELLMARK_TRACE("Vantor", "Non-IP packet of type {} received on netlink NETFILTER socket ", "s",
                 uint16_t{0x86dd});
  const int l4 = __LINE__ + 1;
  // Covers the awkward values at once: newline and escape character come back as \x0a and \x1b, a
  // backslash is doubled, INT_MIN keeps its sign and a null text pointer reads "(null)".
  TELLMARK_TRACE("Test", "{} and {} and {}", "pip", std::string("a\nb\x1b\\"), INT_MIN,
                 static_cast<const char*>(nullptr));
  const int l5 = __LINE__ + 1;
  TELLMARK_TRACE("Test", "no arguments", "");

  Tellmark::TraceText text = readBack();
  ASSERT_TRUE(text.ok()) << text.error;
  std::vector<std::string> messages;
  for (const std::string& line : text.lines) messages.push_back(withoutTime(line));
  EXPECT_THAT(
      messages,
      ElementsAre(
          site("Vantor", l1) + "Error in opening netlink socket, errno is " + strerror(EMFILE),
          site("Vantor", l2) + "setsockopt failed with return value -1",
          site("Vantor", l3) + "Non-IP packet of type 34525 received on netlink NETFILTER socket ",
          site("Test", l4) + "a\\x0ab\\x1b\\\\ and -2147483648 and (null)",
          site("Test", l5) + "no arguments"));
  // The time stamp is the UTC time of writing.
  tm parts{};
  // strptime() stops after the seconds and ignores the rest of the line; a null result would mean
  // that the line does not start with such a stamp.
  ASSERT_NE(::strptime(text.lines[0].c_str(), "%Y-%m-%d %H:%M:%S", &parts), nullptr);
  const time_t written = ::timegm(&parts);
  // A second of slack on each side allows for the stamp being compared in whole seconds.
  EXPECT_GE(written, before - 1);
  EXPECT_LE(written, ::time(nullptr) + 1);
}

TEST_F(TraceWriteTest, LongTextIsCut) {
  ASSERT_TRUE(Tellmark::initialize("Acl.tmk", Tellmark::SizeSpec::uniform(1)));
  // The limit applies to each text argument, not to the record: the short second text must survive
  // whole after the cut first one.
  TELLMARK_TRACE("Test", "{}|{}", "pp", std::string(5000, 'x'), std::string(10, 'y'));
  Tellmark::TraceText text = readBack();
  ASSERT_TRUE(text.ok()) << text.error;
  ASSERT_EQ(text.lines.size(), 1u);
  // The blank in front matters: with one x too many the suffix would be preceded by an x instead
  // and the match would fail.
  EXPECT_THAT(text.lines[0],
              ::testing::EndsWith(" " + std::string(Tellmark::kMaxTextBytes, 'x') + "|yyyyyyyyyy"));
}

// Writes records of many sizes into the smallest ring, so that it wraps many
// times with wrap markers at varying places; after each batch the ring holds
// the newest records, oldest first, and is full but for about one record.
TEST_F(TraceWriteTest, FullRingKeepsNewestRecordsOldestFirst) {
  ASSERT_TRUE(Tellmark::initialize("Acl.tmk", Tellmark::SizeSpec::uniform(0)));
  // 7 and 53 share no factor, so 53 records in a row use each length from 0 to 52 once; record 8,
  // for example, has 56 % 53 = 3 dots.
  auto padding = [](int i) { return static_cast<size_t>(i * 7 % 53); };
  // Adds up the record's parts and rounds up to a multiple of 8: no padding gives 22, so 24 bytes;
  // 3 dots give 25, so 32; the longest padding, 52, gives 74, so 80.
  auto recordBytes = [&](int i) { return (16 + 4 + 2 + padding(i) + 7) / 8 * 8; };
  int written = 0;
  for (int batch = 0; batch < 40; ++batch) {
    // The counter is both logged and used for the padding, so the reader's side can work out from
    // the number how many dots must follow.
    for (int n = 0; n < 97; ++n, ++written)
      TELLMARK_TRACE("Test", "{} {}", "ip", written, std::string(padding(written), '.'));
    SCOPED_TRACE("after " + std::to_string(written) + " records");
    Tellmark::TraceText text = readBack();
    ASSERT_TRUE(text.ok()) << text.error;
    ASSERT_FALSE(text.lines.empty());
    int first = -1;
    for (size_t n = 0; n < text.lines.size(); ++n) {
      // The last colon of the line stands before the source line number, as number and dots
      // contain none; the value follows the next blank.
      std::string message = text.lines[n].substr(text.lines[n].rfind(':') + 1);
      int i = std::stoi(message.substr(message.find(' ') + 1));
      if (n == 0) first = i;
      // Values must rise by one from the first kept record, so a gap, a repeat or a wrong order
      // fails here.
      ASSERT_EQ(i, first + static_cast<int>(n));
      ASSERT_THAT(message, ::testing::EndsWith(" " + std::string(padding(i), '.')));
    }
    // The newest kept record must be the last one written.
    ASSERT_EQ(first + static_cast<int>(text.lines.size()), written);
    // While record 0 is still there nothing has been overwritten, and the fill level says nothing
    // yet.
    if (first > 0) {
      size_t kept = 0;
      for (int i = first; i < written; ++i) kept += recordBytes(i);
      EXPECT_LE(kept, Tellmark::kMinRingBytes);
      // Adding the last overwritten record and two of the largest size, 80 bytes, must exceed the
      // ring; otherwise more was discarded than needed.
      EXPECT_GT(kept + recordBytes(first - 1) + 2 * 80, Tellmark::kMinRingBytes);
    }
  }
}

// A single call site used with both files, so that its registration in the first must not count
// for the second.
void traceOnce(int value) { TELLMARK_TRACE("Test", "value {}", "i", value); }

TEST_F(TraceWriteTest, ReopeningRegistersCallSitesInTheNewFile) {
  ASSERT_TRUE(Tellmark::initialize("first.tmk", Tellmark::SizeSpec::uniform(1)));
  TELLMARK_TRACE("Test", "only in the first file", "");
  traceOnce(1);
  // Saved now, because filePath() names the second file after the next initialize().
  const std::string firstPath = Tellmark::filePath();
  ASSERT_TRUE(Tellmark::initialize("second.tmk", Tellmark::SizeSpec::uniform(1)));
  traceOnce(2);

  Tellmark::TraceText second = readBack();
  ASSERT_TRUE(second.ok()) << second.error;
  ASSERT_EQ(second.lines.size(), 1u);
  EXPECT_THAT(second.lines[0], ::testing::EndsWith(" value 2"));
  // The first file stays on disk, complete.
  Tellmark::TraceText first = Tellmark::readTraceFile(firstPath);
  ASSERT_TRUE(first.ok()) << first.error;
  ASSERT_EQ(first.lines.size(), 2u);
  EXPECT_THAT(first.lines[1], ::testing::EndsWith(" value 1"));
}

// The counting lambda shows whether the macro evaluates its arguments: not before initialize(),
// once while open, and not after shutdown().
TEST_F(TraceWriteTest, NothingIsEvaluatedWhileNoFileIsOpen) {
  int evaluated = 0;
  auto argument = [&evaluated] { return ++evaluated; };
  TELLMARK_TRACE("Test", "{}", "i", argument());
  EXPECT_EQ(evaluated, 0);
  ASSERT_TRUE(Tellmark::initialize("Acl.tmk", Tellmark::SizeSpec::uniform(1)));
  TELLMARK_TRACE("Test", "{}", "i", argument());
  EXPECT_EQ(evaluated, 1);
  Tellmark::shutdown();
  EXPECT_FALSE(Tellmark::isOpen());
  TELLMARK_TRACE("Test", "{}", "i", argument());
  EXPECT_EQ(evaluated, 1);
}

// Once the descriptor table is full, records of call sites not yet in it are
// lost; call sites already in it go on being recorded.
TEST_F(TraceWriteTest, FullDescriptorTableLosesOnlyNewCallSites) {
  ASSERT_TRUE(Tellmark::initialize("Acl.tmk", Tellmark::SizeSpec::uniform(32)));
  constexpr int kSites = 200;
  std::vector<std::string> formats;
  std::vector<std::unique_ptr<Tellmark::MessageDescriptor>> sites;
  // Keeps the strings from moving while c_str() pointers are handed to descriptors. The vector is
  // also declared before the descriptors, so it is destroyed after them.
  formats.reserve(kSites);
  for (int i = 0; i < kSites; ++i) {
    // About 900 bytes of format per site, some 180 KB for all 200, are meant to exceed the
    // descriptor table.
    formats.push_back("site " + std::to_string(i) + " " + std::string(900, '-'));
    sites.push_back(std::make_unique<Tellmark::MessageDescriptor>("Test", __FILE__, i,
                                                                  formats.back().c_str(), ""));
  }
  for (auto& descriptor : sites) Tellmark::record<"">(*descriptor);
  // Site 0 entered the table first, so this record must get through although the table is full by
  // now.
  Tellmark::record<"">(*sites.front());

  Tellmark::TraceText text = readBack();
  ASSERT_TRUE(text.ok()) << text.error;
  ASSERT_GT(text.lines.size(), 10u);
  ASSERT_LT(text.lines.size(), static_cast<size_t>(kSites));
  // The lines before the last must be sites 0, 1, 2 and so on without a gap. The blank after the
  // number keeps " site 1 " from matching site 10.
  for (size_t n = 0; n + 1 < text.lines.size(); ++n)
    EXPECT_THAT(text.lines[n], ::testing::HasSubstr(" site " + std::to_string(n) + " "));
  EXPECT_THAT(text.lines.back(), ::testing::HasSubstr(" site 0 "));
}

}  // namespace

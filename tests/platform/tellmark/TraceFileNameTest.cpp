// Where the trace file goes, and when there is none.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "TellmarkFixture.h"
#include "tellmark/Tellmark.h"
#include "tellmark/TraceDirectory.h"
#include "tellmark/TraceFileReader.h"
#include "zel/Trace.h"

namespace {

namespace fs = std::filesystem;

// Adds a change of working directory to the fixture, so that a file wrongly created relative to it
// would turn up in the test directory's listing.
class TraceFileNameTest : public TellmarkFixture {
 protected:
  // Runs the body with the working directory set to the test directory.
  template <typename Body>
  void inTestDir(Body body) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir());
    // An ASSERT that fails inside a lambda returns from the lambda only, so the working directory
    // is still restored below.
    body();
    fs::current_path(previous);
  }
};

// One row of the name test. Both marks are filled in at run time, because neither the directory
// nor the process id is known when the table is written.
struct NameCase {
  const char* title;
  std::optional<std::string> tellmarkDir;  // "@" stands for the test directory
  std::string name;
  std::string expectedFile;  // "@" stands for the process id
};

std::string replaceAt(std::string text, const std::string& by) {
  // The search goes on behind the inserted text, so an @ within the replacement is not replaced
  // again. With "42" for the mark, "Acl-@.tmk" becomes "Acl-42.tmk".
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + by.size()))
    text.replace(at, 1, by);
  return text;
}

TEST_F(TraceFileNameTest, FileNameFollowsNameAndDirectoryRules) {
  const std::string pid = std::to_string(::getpid());
  // In the last row only the characters %d are replaced, even behind another percent sign: with
  // process id 42, "%s%n%%d%x.tmk" becomes "%s%n%42%x.tmk".
  const NameCase cases[] = {
      {"directory set, name as is", "@", "Acl.tmk", "Acl.tmk"},
      {"directory set, %d is the pid", "@", "Acl-%d.tmk", "Acl-@.tmk"},
      {"directory with a final slash", "@/", "Acl.tmk", "Acl.tmk"},
      {"other conversions stay literal", "@", "%s%n%%d%x.tmk", "%s%n%@%x.tmk"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.title);
    if (c.tellmarkDir) {
      setEnv("TELLMARKDIR", replaceAt(*c.tellmarkDir, dir().string()));
    } else {
      setEnv("TELLMARKDIR", std::nullopt);
    }
    const fs::path expected = dir() / replaceAt(c.expectedFile, pid);
    inTestDir([&] {
      ASSERT_TRUE(Tellmark::initialize(c.name, Tellmark::SizeSpec::uniform(32), nullptr, 0, 24));
      // Compares the files and not the spelling of the paths, which may differ by a slash when the
      // directory is given with a final one.
      EXPECT_TRUE(fs::equivalent(Tellmark::filePath(), expected)) << Tellmark::filePath();
      TELLMARK_TRACE("Test", "here", "");
      Tellmark::shutdown();
    });
    // Read only after shutdown has closed the trace; the single record written above must be the
    // only line.
    Tellmark::TraceText text = Tellmark::readTraceFile(expected);
    EXPECT_TRUE(text.ok()) << text.error;
    EXPECT_EQ(text.lines.size(), 1u);
    EXPECT_THAT(dirEntries(), ::testing::ElementsAre(expected.filename().string()));
    // The listing above expects exactly one file, so each row has to remove its own before the
    // next begins.
    fs::remove(expected);
  }
}

// The fixed directory is a real one, private to the user; the working
// directory gets nothing. The name is this test's own, so that no file of a
// running agent is touched.
TEST_F(TraceFileNameTest, WithoutDirectoryTheFileGoesToThePrivateRuntimeDirectory) {
  const std::string fixed = ::geteuid() == 0 ? std::string("/run/tellmark")
                                             : "/tmp/tellmark-" + std::to_string(::geteuid());
  EXPECT_EQ(Tellmark::defaultTraceDirectory(), fixed);
  // An empty TELLMARKDIR must act like an unset one, so both go through the same checks.
  for (const std::optional<std::string>& setting :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(setting ? "empty TELLMARKDIR" : "no TELLMARKDIR");
    setEnv("TELLMARKDIR", setting);
    const fs::path expected =
        fs::path(fixed) / ("TraceFileNameTest-" + std::to_string(::getpid()) + ".tmk");
    inTestDir([&] {
      ASSERT_TRUE(Tellmark::initialize("TraceFileNameTest-%d.tmk", Tellmark::SizeSpec::uniform(1)));
      EXPECT_EQ(Tellmark::filePath(), expected.string());
      // The path computed from the name alone must agree with that of the file really opened.
      EXPECT_EQ(Tellmark::traceFilePath("TraceFileNameTest-%d.tmk"), expected.string());
      Tellmark::shutdown();
    });
    struct stat st {};
    // lstat does not follow links, so a link at the fixed path would fail the directory check.
    ASSERT_EQ(::lstat(fixed.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_TRUE(fs::is_regular_file(expected));
    EXPECT_TRUE(dirEntries().empty());
    // This file lies outside the test directory, so the fixture's teardown would not remove it.
    fs::remove(expected);
  }
}

TEST_F(TraceFileNameTest, NamesThatAreNotFileNamesAreRefused) {
  for (const char* name : {"", "sub/Acl.tmk", "../Acl.tmk", "/tmp/Acl.tmk"}) {
    SCOPED_TRACE(name);
    Zel::TraceCapture capture;
    // Covers an empty name, a subdirectory, a step upwards and an absolute path: each must be
    // refused with a message and without creating a file.
    EXPECT_FALSE(Tellmark::initialize(name, Tellmark::SizeSpec::uniform(32)));
    EXPECT_FALSE(Tellmark::isOpen());
    EXPECT_TRUE(capture.contains("Refusing trace file name", 0)) << capture.dump();
    EXPECT_TRUE(dirEntries().empty());
  }
}

TEST_F(TraceFileNameTest, DisableMeansNoFileEvenWhenEmpty) {
  for (const char* value : {"", "1"}) {
    SCOPED_TRACE(value);
    // Opens a trace first, so that the checks below show that a disabled initialize also closes
    // the one already open.
    ASSERT_TRUE(Tellmark::initialize("before.tmk", Tellmark::SizeSpec::uniform(1)));
    setEnv("TELLMARK_DISABLE", value);
    EXPECT_FALSE(Tellmark::initialize("Acl.tmk", Tellmark::SizeSpec::uniform(1)));
    EXPECT_FALSE(Tellmark::isOpen());
    EXPECT_TRUE(Tellmark::filePath().empty());
    // The earlier file stays on disk; only the new name must not appear.
    EXPECT_THAT(dirEntries(), ::testing::ElementsAre("before.tmk"));
    // Cleared so that the initialize at the start of the next pass can succeed.
    setEnv("TELLMARK_DISABLE", std::nullopt);
  }
}

TEST_F(TraceFileNameTest, UnusableDirectoryLeavesTracingOff) {
  std::ofstream(dir() / "plain-file") << "x";
  // One directory does not exist and the other is a regular file, so no file can be created
  // beneath either path.
  for (const fs::path& traceDir : {dir() / "missing", dir() / "plain-file"}) {
    SCOPED_TRACE(traceDir.string());
    setEnv("TELLMARKDIR", traceDir.string());
    Zel::TraceCapture capture;
    EXPECT_FALSE(Tellmark::initialize("Acl.tmk", Tellmark::SizeSpec::uniform(32)));
    EXPECT_FALSE(Tellmark::isOpen());
    EXPECT_TRUE(capture.contains("Cannot create trace file " + (traceDir / "Acl.tmk").string(), 0))
        << capture.dump();
    // Tracing while no file is open must do no harm; the record is dropped.
    TELLMARK_TRACE("Test", "dropped {}", "i", 1);
  }
}

// A link planted under the trace file's name is replaced, not followed.
TEST_F(TraceFileNameTest, PlantedLinkIsNotFollowed) {
  const fs::path victim = dir() / "victim";
  std::ofstream(victim) << "keep";
  // The link's target already has content, so following the link and writing the trace would
  // change the word read back below.
  fs::create_symlink(victim, dir() / "Acl.tmk");
  ASSERT_TRUE(Tellmark::initialize("Acl.tmk", Tellmark::SizeSpec::uniform(1)));
  EXPECT_FALSE(fs::is_symlink(dir() / "Acl.tmk"));
  std::string content;
  std::ifstream(victim) >> content;
  EXPECT_EQ(content, "keep");
}

}  // namespace

// The shared test main: every test executable traces into a temporary
// directory of its own, removed when it ends.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "TellmarkFixture.h"
#include "tellmark/Tellmark.h"
#include "tellmark/TraceDirectory.h"

namespace {

namespace fs = std::filesystem;

// Printed by the first test and searched for by the second in the output of its child, so both
// must use the same text.
constexpr const char* kDirectoryLine = "trace directory: ";

TEST(TestMain, TracesGoToATemporaryDirectoryOfTheRun) {
  const char* traceDir = ::getenv("TELLMARKDIR");
  ASSERT_NE(traceDir, nullptr);
  std::cout << kDirectoryLine << traceDir << std::endl;
  EXPECT_TRUE(fs::is_directory(traceDir));
  EXPECT_NE(fs::canonical(traceDir), fs::canonical(fs::current_path()));
  EXPECT_NE(fs::path(traceDir), fs::path(Tellmark::defaultTraceDirectory()));
  // With tracing disabled no file can be opened; the checks of the directory above still count.
  if (::getenv("TELLMARK_DISABLE") != nullptr) return;
  ASSERT_TRUE(Tellmark::initialize("Acl-%d.tmk", Tellmark::SizeSpec::uniform(1)));
  EXPECT_EQ(fs::path(Tellmark::filePath()).parent_path(), fs::path(traceDir));
  Tellmark::shutdown();
}

// This executable run again, on the test above, in a scratch working
// directory: it leaves nothing there, and its trace directory is gone.
TEST_F(TellmarkFixture, TestRunLeavesNoTraceFileBehind) {
  const fs::path work = dir() / "work";
  fs::create_directory(work);
  const fs::path outPath = dir() / "out";
  const pid_t child = ::fork();
  if (child == 0) {
    // The output file lies beside the working directory, not in it, so that the directory can be
    // checked for emptiness at the end.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || ::dup2(out, 1) < 0 || ::chdir(work.c_str()) != 0) ::_exit(126);
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    // Selects only the other test; without the filter the child would run this test too and start
    // a further child.
    std::string filter = "--gtest_filter=TestMain.TracesGoToATemporaryDirectoryOfTheRun";
    char* argv[] = {const_cast<char*>(program.c_str()), filter.data(), nullptr};
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::vector<uint8_t> bytes = fileBytes(outPath);
  const std::string out(bytes.begin(), bytes.end());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  const size_t at = out.find(kDirectoryLine);
  ASSERT_NE(at, std::string::npos) << out;
  const size_t from = at + std::string(kDirectoryLine).size();
  // The rest of the line after the marker: for "trace directory: /tmp/x" followed by a newline
  // this gives "/tmp/x".
  const fs::path childDir = out.substr(from, out.find('\n', from) - from);
  // The child inherits TELLMARKDIR from this fixture, so finding the same path here would mean
  // that its main had kept the inherited directory.
  EXPECT_NE(childDir, dir()) << "the run made no directory of its own";
  EXPECT_FALSE(fs::exists(childDir)) << childDir;
  EXPECT_TRUE(fs::is_empty(work));
}

}  // namespace

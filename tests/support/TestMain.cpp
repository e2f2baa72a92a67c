// The main of every test executable.
//
// Before any test runs it makes a temporary directory and points TELLMARKDIR
// at it, so the trace files of the tests, and of the programs they start
// (which inherit the setting), never land in the working directory or the
// user's runtime directory. The directory and what it holds are removed when
// the executable ends, by return from main or by exit().

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

std::string& traceDir() {
  static std::string* dir = new std::string();  // read by the exit handler
  return *dir;
}
pid_t ownerPid = 0;

void removeTraceDir() {
  // A forked child (a death test) exits through here too: the directory is
  // its parent's.
  if (traceDir().empty() || ::getpid() != ownerPid) return;
  std::error_code ignored;
  std::filesystem::remove_all(traceDir(), ignored);
  traceDir().clear();
}

// A death test child started afresh ("threadsafe" style) keeps the
// directory of the run that started it: it may end by abort, with no chance
// to remove one of its own.
bool isDeathTestChild(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test")) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (isDeathTestChild(argc, argv) && ::getenv("TELLMARKDIR") != nullptr) {
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
  }
  std::error_code err;
  std::string pattern = (std::filesystem::temp_directory_path(err) / "vantor-test-XXXXXX").string();
  if (err || ::mkdtemp(pattern.data()) == nullptr) {
    std::perror("test main: cannot make the temporary trace directory");
    return 1;
  }
  traceDir() = pattern;
  ownerPid = ::getpid();
  std::atexit(removeTraceDir);
  ::setenv("TELLMARKDIR", pattern.c_str(), 1);
  ::testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
  removeTraceDir();
  return result;
}

// Opening a trace file removes what dead processes of the same name left,
// but for the newest few, and nothing else.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>

#include "TellmarkFixture.h"
#include "tellmark/StaleTraceFiles.h"
#include "tellmark/Tellmark.h"

namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAreArray;

class StaleTraceFilesTest : public TellmarkFixture {
 protected:
  void TearDown() override {
    for (pid_t pid : children_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    TellmarkFixture::TearDown();
  }

  // A process id no process can have: above the kernel's largest one.
  static pid_t deadPid(int n) {
    int pidMax = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
    EXPECT_GT(pidMax, 0);
    return static_cast<pid_t>(pidMax + n);
  }

  // A process that lives until the test ends.
  pid_t livePid() {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::pause();
      ::_exit(0);
    }
    EXPECT_GT(pid, 0);
    children_.push_back(pid);
    return pid;
  }

  // A regular file written `age` seconds ago.
  void oldFile(const std::string& name, int age) {
    std::ofstream(dir() / name) << "trace";
    fs::last_write_time(dir() / name, fs::file_time_type::clock::now() - std::chrono::seconds(age));
  }

  static std::string traceName(pid_t pid) { return "Acl-" + std::to_string(pid) + ".tmk"; }

 private:
  std::vector<pid_t> children_;
};

TEST_F(StaleTraceFilesTest, OnlyTheNewestFilesOfDeadProcessesOfTheNameAreKept) {
  std::vector<std::string> kept;
  // Six of dead processes, the newest first: the oldest two go.
  std::vector<std::string> removed;
  for (int i = 0; i < 6; ++i) {
    const std::string name = traceName(deadPid(i + 1));
    oldFile(name, 100 + i);
    (i < static_cast<int>(Tellmark::kKeptStaleTraceFiles) ? kept : removed).push_back(name);
  }
  ASSERT_EQ(removed.size(), 2u);
  // All older than any of those, so each would go if it were taken for one.
  const std::string live = traceName(livePid());
  oldFile(live, 1000);
  kept.push_back(live);
  const std::string dead = std::to_string(deadPid(50));
  const std::string others[] = {"Acl-0" + dead + ".tmk",
                                "Acl-" + dead + ".tmk.bak",
                                "Acl-" + dead + "x.tmk",
                                "Acl--" + dead + ".tmk",
                                "Acl-.tmk",
                                "Bcl-" + dead + ".tmk",
                                "Acl" + dead + ".tmk",
                                "Acl-99999999999999999999.tmk",
                                "Acl-+" + dead + ".tmk",
                                "Acl.tmk"};
  for (const std::string& other : others) {
    oldFile(other, 2000);
    kept.push_back(other);
  }
  // Entries of the name's form that are no regular files stay.
  const std::string asDir = traceName(deadPid(60));
  fs::create_directory(dir() / asDir);
  const std::string asLink = traceName(deadPid(61));
  fs::create_symlink(dir() / "Acl.tmk", dir() / asLink);
  kept.insert(kept.end(), {asDir, asLink});

  ASSERT_TRUE(Tellmark::initialize("Acl-%d.tmk", Tellmark::SizeSpec::uniform(1)));
  kept.push_back(traceName(::getpid()));
  EXPECT_THAT(dirEntries(), UnorderedElementsAreArray(kept));
}

TEST_F(StaleTraceFilesTest, NameWithoutProcessIdRemovesNothing) {
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) {
    names.push_back(traceName(deadPid(i + 1)));
    oldFile(names.back(), 100 + i);
  }
  ASSERT_TRUE(Tellmark::initialize("Acl.tmk", Tellmark::SizeSpec::uniform(1)));
  names.push_back("Acl.tmk");
  EXPECT_THAT(dirEntries(), UnorderedElementsAreArray(names));
}

// Processes started one after the other, each ending without clean-up, as a
// host restarted over and over: the directory does not grow past the newest
// few.
TEST_F(StaleTraceFilesTest, RestartsLeaveOnlyTheNewestFew) {
  constexpr int kRuns = 10;
  std::vector<pid_t> runs;
  for (int i = 0; i < kRuns; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::_exit(Tellmark::initialize("Acl-%d.tmk", Tellmark::SizeSpec::uniform(1)) ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    runs.push_back(pid);
  }
  // The last run kept the newest few before it, and its own file.
  std::vector<std::string> expected;
  for (size_t i = kRuns - 1 - Tellmark::kKeptStaleTraceFiles; i < runs.size(); ++i)
    expected.push_back(traceName(runs[i]));
  EXPECT_THAT(dirEntries(), UnorderedElementsAreArray(expected));
}

}  // namespace

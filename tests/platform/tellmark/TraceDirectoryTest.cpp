// The fixed trace directory is used only when it is private to the user.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "TellmarkFixture.h"
#include "tellmark/TraceDirectory.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using TraceDirectoryTest = TellmarkFixture;

// Uses lstat, so a link is reported as a link and not as its target. If the call fails, the test
// fails and the mode is 0.
mode_t modeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

TEST_F(TraceDirectoryTest, MissingOrLooseDirectoryBecomesPrivate) {
  const fs::path missing = dir() / "missing";
  const fs::path loose = dir() / "loose";
  fs::create_directory(loose);
  ::chmod(loose.c_str(), 0777);
  // This umask strips every permission bit from a new directory: one created with 0700 would come
  // out as 0. The umask belongs to the whole process, so it is put back before anything else is
  // created.
  const mode_t umaskBefore = ::umask(0777);  // a umask that would leave no access
  const std::string missingProblem = Tellmark::preparePrivateDirectory(missing);
  ::umask(umaskBefore);
  for (const fs::path& path : {missing, loose}) {
    SCOPED_TRACE(path.string());
    // The missing directory was prepared under the umask above, so its stored result is checked;
    // the loose one is prepared here.
    EXPECT_EQ(path == missing ? missingProblem : Tellmark::preparePrivateDirectory(path), "");
    EXPECT_TRUE(S_ISDIR(modeOf(path)));
    // The mask 07777 also covers the setuid, setgid and sticky bits, which must be clear.
    EXPECT_EQ(modeOf(path) & 07777, 0700u);
  }
}

TEST_F(TraceDirectoryTest, DirectoryThatIsNotPrivatelyOursIsRefused) {
  const fs::path target = dir() / "target";
  fs::create_directory(target);
  ::chmod(target.c_str(), 0755);
  fs::create_directory_symlink(target, dir() / "link");
  std::ofstream(dir() / "file") << "x";
  struct Case {
    fs::path path;
    const char* problem;
  };
  // The last path has a parent that does not exist, so preparing it must fail and not create the
  // whole chain.
  std::vector<Case> cases = {
      {dir() / "link", "it is a link or not a directory"},
      {dir() / "file", "it is a link or not a directory"},
      {dir() / "no" / "parent", "cannot create it"},
  };
  // Giving a directory to another user takes root, so this case is added only then.
  if (::geteuid() == 0) {
    fs::create_directory(dir() / "theirs");
    ASSERT_EQ(::chown((dir() / "theirs").c_str(), 65534, 65534), 0);
    cases.push_back({dir() / "theirs", "it belongs to user 65534"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_THAT(Tellmark::preparePrivateDirectory(c.path), HasSubstr(c.problem));
  }
  // Nothing was changed through the link.
  EXPECT_EQ(modeOf(target) & 07777, 0755u);
}

}  // namespace

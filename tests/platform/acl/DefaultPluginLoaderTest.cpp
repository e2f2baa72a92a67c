/*
 * Runs the plug-in loader against a temporary folder and checks the number of objects it reports
 * as loaded, its traces and its hold on the plug-in context. The loader is one shared instance, so
 * the fixture clears its context and restores the environment after each test, while its list of
 * loaded objects may carry over.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "acl/DefaultPluginLoader.h"
#include "zel/Trace.h"

namespace {

namespace fs = std::filesystem;

// Points VANTOR_PLUGIN_DIR at a fresh folder (or unsets it) for one test and
// restores the setting and the loader's context afterwards.
class DefaultPluginLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string at once, since the pointer getenv returns may not survive the setenv
    // below.
    if (const char* old = std::getenv(Acl::DefaultPluginLoader::dirVariable)) saved_ = old;
    // Process id and test name together keep parallel runs and neighbouring tests out of each
    // other's folders.
    dir_ = fs::temp_directory_path() /
           ("acl-plugins-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv(Acl::DefaultPluginLoader::dirVariable, dir_.c_str(), 1);
  }
  void TearDown() override {
    loader().contextIs(nullptr);
    // An optional tells a variable that was unset from one that was set to empty text, and each is
    // restored as it was.
    if (saved_) {
      setenv(Acl::DefaultPluginLoader::dirVariable, saved_->c_str(), 1);
    } else {
      unsetenv(Acl::DefaultPluginLoader::dirVariable);
    }
    fs::remove_all(dir_);
  }
  static Acl::DefaultPluginLoader& loader() { return Acl::DefaultPluginLoader::instance(); }
  fs::path kindDir(const std::string& kind) {
    fs::create_directories(dir_ / kind);
    return dir_ / kind;
  }

  fs::path dir_;
  std::optional<std::string> saved_;
};

TEST_F(DefaultPluginLoaderTest, NoSettingOrNoFolderLoadsNothingSilently) {
  Zel::TraceCapture capture;
  // Four cases follow, each one step closer to a usable folder: variable unset, variable empty,
  // kind folder absent, kind folder empty.
  unsetenv(Acl::DefaultPluginLoader::dirVariable);
  EXPECT_EQ(loader().loadPlugins("AclPlugin", "", ""), 0u);
  setenv(Acl::DefaultPluginLoader::dirVariable, "", 1);
  EXPECT_EQ(loader().loadPlugins("AclPlugin", "", ""), 0u);
  setenv(Acl::DefaultPluginLoader::dirVariable, dir_.c_str(), 1);
  EXPECT_EQ(loader().loadPlugins("AclPlugin", "", ""), 0u);  // no AclPlugin folder
  kindDir("AclPlugin");
  EXPECT_EQ(loader().loadPlugins("AclPlugin", "", ""), 0u);  // empty folder
  EXPECT_TRUE(capture.records().empty()) << capture.dump();
}

TEST_F(DefaultPluginLoaderTest, KindOutsideItsFolderIsRefused) {
  Zel::TraceCapture capture;
  // Joined to the base folder, these would name the folder itself, its parent, or a path more than
  // one level deep.
  for (const char* kind : {"", ".", "..", "../AclPlugin", "a/b"}) {
    EXPECT_EQ(loader().loadPlugins(kind, "", ""), 0u) << kind;
  }
  EXPECT_EQ(capture.count("refusing plug-in kind", 0), 5u) << capture.dump();
}

TEST_F(DefaultPluginLoaderTest, BrokenObjectIsTracedAndOtherFilesIgnored) {
  const fs::path folder = kindDir("AclPlugin");
  std::ofstream(folder / "broken.so") << "not an object";
  std::ofstream(folder / "notes.txt") << "ignored";
  // A directory whose name ends in .so must be skipped too, so only broken.so may produce a trace.
  fs::create_directories(folder / "sub.so");
  Zel::TraceCapture capture;
  EXPECT_EQ(loader().loadPlugins("AclPlugin", "", ""), 0u);
  EXPECT_TRUE(capture.contains("failed to load plug-in " + (folder / "broken.so").string(), 0))
      << capture.dump();
  EXPECT_EQ(capture.count("failed to load plug-in", 0), 1u);
}

TEST_F(DefaultPluginLoaderTest, SharedObjectLoadsOnce) {
  // A library this process already uses stands in for a plug-in.
  Dl_info info{};
  void* sym = dlsym(RTLD_DEFAULT, "cos");
  // The path must be absolute, because a relative symlink target would be resolved from the link's
  // own folder.
  if (!sym || !dladdr(sym, &info) || !info.dli_fname || info.dli_fname[0] != '/') {
    GTEST_SKIP() << "no shared library path to stand in for a plug-in";
  }
  const fs::path plugin = kindDir("AclPlugin") / "stand-in.so";
  fs::create_symlink(info.dli_fname, plugin);
  EXPECT_EQ(loader().loadPlugins("AclPlugin", "", ""), 1u);
  // Nothing new is left to load, so the second call counts zero.
  EXPECT_EQ(loader().loadPlugins("AclPlugin", "", ""), 0u);
  ASSERT_FALSE(loader().loaded().empty());
  // Only the last entry is compared, as earlier tests in the process may have added others.
  EXPECT_EQ(loader().loaded().back(), plugin.string());
}

TEST_F(DefaultPluginLoaderTest, ContextOutlivesItsCreatorsReference) {
  Acl::PluginContext* raw = nullptr;
  {
    auto context = Zel::make<Acl::PluginContext>();
    context->aclPluginRulesIs(Zel::make<Acl::AclPluginRules>(Zel::Name("aclPluginRules")));
    raw = context.ptr();
    loader().contextIs(context.ptr());
  }
  // Fatal, since raw may be used below only while the loader still holds the context.
  ASSERT_EQ(loader().context(), raw);
  // The local reference ended with the block, so the one left is the loader's.
  EXPECT_EQ(raw->references(), 1);
  EXPECT_TRUE(raw->aclPluginRules());
}

}  // namespace

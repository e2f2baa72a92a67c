/*
 * Points TELLMARKDIR at a fresh temporary directory before a test and undoes that afterwards.
 * Environment changes go through one setter that records the earlier value; the teardown closes
 * the trace, replays those records backwards and deletes the directory. The other functions read,
 * write, list or trim what a test compares.
 */
#include "TellmarkFixture.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "tellmark/Tellmark.h"

void TellmarkFixture::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tellmark-test-XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern is the real path afterwards. On failure the
  // assertion returns with dir_ still empty, and the teardown has no directory to delete.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  setEnv("TELLMARKDIR", dir_.string());
  setEnv("TELLMARK_DISABLE", std::nullopt);
}

void TellmarkFixture::TearDown() {
  Tellmark::shutdown();
  // Newest first: a variable that was unset, then set to a and then to b, goes back to a and ends
  // unset.
  for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

void TellmarkFixture::setEnv(const char* name, std::optional<std::string> value) {
  const char* old = ::getenv(name);
  // Copied before the change, since setenv may invalidate what getenv returned.
  savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

std::vector<std::string> TellmarkFixture::dirEntries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  return names;
}

std::vector<uint8_t> TellmarkFixture::fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TellmarkFixture::writeBytes(const std::filesystem::path& path,
                                 const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::string TellmarkFixture::withoutTime(const std::string& line) {
  // "YYYY-MM-DD HH:MM:SS.uuuuuu "
  constexpr size_t kTimeBytes = 27;
  return line.size() < kTimeBytes ? std::string() : line.substr(kTimeBytes);
}

#pragma once
// A fixture that gives each test its own trace directory (TELLMARKDIR) and
// leaves the trace closed and the environment as it found it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class TellmarkFixture : public ::testing::Test {
 public:
  static std::vector<uint8_t> fileBytes(const std::filesystem::path& path);
  static void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
  // A line of the reader without its time stamp.
  static std::string withoutTime(const std::string& line);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets (or with nullopt unsets) an environment variable for this test.
  void setEnv(const char* name, std::optional<std::string> value);

  const std::filesystem::path& dir() const { return dir_; }
  // Files the directory holds, by name.
  std::vector<std::string> dirEntries() const;

 private:
  std::filesystem::path dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

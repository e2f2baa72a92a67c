#include "statefile/StateFileError.h"

namespace StateFile {

namespace {

std::string errorText(const std::string& file, const std::string& jsonPath,
                      const std::string& problem) {
  std::string text = file + ": ";
  if (!jsonPath.empty()) text += jsonPath + ": ";
  return text + problem;
}

}  // namespace

Error::Error(const std::string& file, const std::string& jsonPath, const std::string& problem)
    : std::runtime_error(errorText(file, jsonPath, problem)),
      file_(file),
      jsonPath_(jsonPath),
      problem_(problem) {}

}  // namespace StateFile

#include "statefile/StateFileError.h"

#include <cstdio>

#include "zel/PrintableText.h"

namespace StateFile {

namespace {

// The problem texts quote the file's values already escaped
// (JsonReader::quoted); what else they hold (a model's check, a library's
// error) is kept to one line and to its whole length by escaping its control
// bytes, a NUL included.
std::string oneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out;
}

}  // namespace

std::string messageText(const std::string& file, const std::string& jsonPath,
                        const std::string& problem) {
  std::string text = Zel::printableText(file) + ": ";
  if (!jsonPath.empty()) {
    // A key may be as long as the file: the line stays of a bounded length.
    constexpr size_t kPathBytes = 1024;
    std::string path = Zel::printableText(jsonPath);
    if (path.size() > kPathBytes) {
      path = path.substr(0, kPathBytes) + "... (" + std::to_string(jsonPath.size()) + " bytes)";
    }
    text += path + ": ";
  }
  return text + oneLine(problem);
}

Error::Error(const std::string& file, const std::string& jsonPath, const std::string& problem)
    : std::runtime_error(messageText(file, jsonPath, problem)),
      file_(file),
      jsonPath_(jsonPath),
      problem_(problem) {}

}  // namespace StateFile

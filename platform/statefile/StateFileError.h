#pragma once
// A state file that cannot be applied.
//
// Names the file (or the source name of a text), the JSON path of the value
// at fault ("acl/config.ip.acls.web.rules.10.source"; empty when the fault is
// the file as a whole) and what is wrong with it. what() is
// "<file>: <path>: <problem>", or "<file>: <problem>" without a path, as
// messageText() writes it: one line of printable text, whatever bytes the
// keys hold (a NUL in a key does not cut the message).
// Whenever the loader raises one, it has changed nothing.

#include <stdexcept>
#include <string>

namespace StateFile {

// "<file>: <path>: <problem>" ("<file>: <problem>" without a path), with the
// file and the path escaped (Zel::printableText), a path of more than 1024
// bytes cut there (with its length), and the problem's control bytes written
// as \xNN.
std::string messageText(const std::string& file, const std::string& jsonPath,
                        const std::string& problem);

class Error : public std::runtime_error {
 public:
  Error(const std::string& file, const std::string& jsonPath, const std::string& problem);

  const std::string& file() const { return file_; }
  const std::string& jsonPath() const { return jsonPath_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  std::string jsonPath_;
  std::string problem_;
};

}  // namespace StateFile

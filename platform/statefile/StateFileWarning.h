#pragma once
// Something a state file says that is applied as written but is most often
// a mistake (a name that refers to nothing). Names the file, the JSON path
// of the value and what is odd about it; text() is "<file>: <path>: <problem>",
// escaped as an Error's message is.

#include <string>

#include "statefile/StateFileError.h"

namespace StateFile {

struct Warning {
  std::string file;
  std::string jsonPath;
  std::string problem;

  std::string text() const { return messageText(file, jsonPath, problem); }
};

}  // namespace StateFile

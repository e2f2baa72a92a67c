#pragma once
// Something a state file says that is applied as written but is most often
// a mistake (a name that refers to nothing). Names the file, the JSON path
// of the value and what is odd about it; text() is "<file>: <path>: <problem>".

#include <string>

namespace StateFile {

struct Warning {
  std::string file;
  std::string jsonPath;
  std::string problem;

  std::string text() const { return file + ": " + jsonPath + ": " + problem; }
};

}  // namespace StateFile

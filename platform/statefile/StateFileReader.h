#pragma once
// Reads a whole parsed state file into a DesiredState, checking every value;
// raises StateFile::Error at the first fault. Touches no entity.
//
// The document is one JSON object keyed by state-database path; a key that
// is none of the paths a state file describes is refused. The paths the
// agent writes may be named only with an empty object (created empty).

#include <nlohmann/json.hpp>

#include "statefile/DesiredState.h"
#include "statefile/StatePaths.h"

namespace StateFile {

class StateFileReader {
 public:
  explicit StateFileReader(const StatePaths& paths) : paths_(paths) {}

  DesiredState read(const nlohmann::json& document, const std::string& source) const;

 private:
  const StatePaths& paths_;
};

}  // namespace StateFile

#pragma once
// Reads a whole parsed state file into a DesiredState, checking every value;
// raises StateFile::Error at the first fault. Touches no entity.
//
// The document is one JSON object keyed by state-database path; a key that
// is none of the paths a state file describes is refused. The paths the
// agent writes may be named only with an empty object (created empty).
// What is read as written but is most often a mistake (an address with host
// bits, a rule criterion the kernel rules cannot hold) is added to
// `warnings`.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "statefile/DesiredState.h"
#include "statefile/StateFileWarning.h"
#include "statefile/StatePaths.h"

namespace StateFile {

class StateFileReader {
 public:
  explicit StateFileReader(const StatePaths& paths) : paths_(paths) {}

  DesiredState read(const nlohmann::json& document, const std::string& source,
                    std::vector<Warning>* warnings = nullptr) const;

 private:
  const StatePaths& paths_;
};

}  // namespace StateFile

#pragma once
// The names of a read state file that refer to nothing in it: a binding or
// a service naming an ACL the family does not define, an interface placed
// in a VRF that is not listed, a VRF in global mode left without a
// control-plane ACL. Each is legitimate configuration (an ACL may be bound
// before it is defined) and is applied as written; most often it is a typo,
// so each gets a warning.

#include <string>
#include <vector>

#include "statefile/DesiredState.h"
#include "statefile/StateFileWarning.h"
#include "statefile/StatePaths.h"

namespace StateFile {

std::vector<Warning> danglingReferences(const DesiredState& state, const StatePaths& paths,
                                        const std::string& source);

}  // namespace StateFile

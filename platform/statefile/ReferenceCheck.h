#pragma once
// The names of a read state file that refer to nothing in it, and what the
// kernel rules leave out of it without a word: a binding or a service naming
// an ACL the family does not define, a binding to an interface the file does
// not define (with the defined one of the nearest spelling), a service ACL of
// a service not listed, an interface placed in a VRF that is not listed, a
// device name the kernel rules cannot carry, a family without a
// control-plane ACL (in global mode per VRF, in per-VRF mode bound to no
// interface). Each is legitimate configuration (an ACL may be bound before
// it is defined) and is applied as written; most often it is a typo, so
// each gets a warning.

#include <string>
#include <vector>

#include "statefile/DesiredState.h"
#include "statefile/StateFileWarning.h"
#include "statefile/StatePaths.h"

namespace StateFile {

std::vector<Warning> danglingReferences(const DesiredState& state, const StatePaths& paths,
                                        const std::string& source);

}  // namespace StateFile

#pragma once
// Reads the data-plane status directory of a state file
// ("cell/<n>/acl/status/dp"): entry name to an Acl::StatusDp (or null, an
// entry without a status).
//
// An entry's fields are the scalar attributes of Acl::StatusDp by their
// names ("initialized", "dpAclSupported", "dpAclTcpFlagSupported", ...),
// checked against the class's own attribute table, and "status": per family
// the ACL statuses and the reported bindings.

#include "statefile/DesiredState.h"
#include "statefile/JsonReader.h"

namespace StateFile {

class DpStatusReader {
 public:
  static void read(const JsonReader& value, DesiredState::DpDir* out);
};

}  // namespace StateFile

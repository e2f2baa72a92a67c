#pragma once
// Brings the data-plane status directory (a Zel::Dir of Acl::StatusDp) to
// what a state file asks for, writing only what differs.
//
// An entry that stays a status keeps its Acl::StatusDp and is written in
// place; a new status is filled before it enters the directory, so the
// directory announces it complete. A scalar attribute the file does not
// list is brought back to its default value.

#include "statefile/DesiredState.h"
#include "zel/Entity.h"

namespace StateFile {

class DpStatusWriter {
 public:
  static void write(Zel::Dir& dir, const DesiredState::DpDir& want);
};

}  // namespace StateFile

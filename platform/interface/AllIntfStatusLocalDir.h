#pragma once
// The statuses of the interfaces as this supervisor (cell) sees them,
// mounted from the cell path of "interface/status/local".
//
// The same collection as the system-wide directory (`intfStatus`, by
// interface); a local status names the kernel device of the interface on
// this supervisor, which may exist where the system-wide status names none.
// Watchers of an AllIntfStatusDir watch this directory too.

#include "interface/AllIntfStatusDir.h"

namespace Interface {

#define INTERFACE_ALL_INTF_STATUS_LOCAL_DIR_ATTRS(X)

class AllIntfStatusLocalDir : public AllIntfStatusDir {
  ZEL_MODEL_CLASS(AllIntfStatusLocalDir, Interface::AllIntfStatusDir,
                  "Interface::AllIntfStatusLocalDir", INTERFACE_ALL_INTF_STATUS_LOCAL_DIR_ATTRS)
  explicit AllIntfStatusLocalDir(const Zel::Name& name);
};

}  // namespace Interface

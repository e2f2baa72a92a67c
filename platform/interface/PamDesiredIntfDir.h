#pragma once
// The interfaces that want a packet-access device (`intfDesired`, by
// interface; an interface is desired while its entry holds true).
//
// Listing an interface that is listed already (intfDesiredIs(intf, true)) and
// removing one that is not listed (intfDesiredDel(intf)) change nothing and
// announce nothing. A packet-access manager (EthDevPamManager) watches the
// directory and keeps one device per desired interface.

#include "mivo/IntfId.h"
#include "zel/Entity.h"

namespace Interface {

#define INTERFACE_PAM_DESIRED_INTF_DIR_ATTRS(X) \
  X(VALUEMAP, intfDesired, IntfDesired, Mivo::IntfId, bool)

class PamDesiredIntfDir : public Zel::Entity {
  ZEL_MODEL_CLASS(PamDesiredIntfDir, Zel::Entity, "Interface::PamDesiredIntfDir",
                  INTERFACE_PAM_DESIRED_INTF_DIR_ATTRS)
  explicit PamDesiredIntfDir(const Zel::Name& name);
};

}  // namespace Interface

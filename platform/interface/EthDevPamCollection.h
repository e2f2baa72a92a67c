#pragma once
// The packet-access devices of one direction (`intfPam`, by interface).
//
// Its packet-access manager (EthDevPamManager) keeps one device per desired
// interface whose kernel device is known; packet loggers watch it. An entry
// is replaced, not changed in place, when its device has to be made anew.

#include "interface/Pam.h"
#include "mivo/IntfId.h"
#include "zel/Entity.h"

namespace Interface {

#define INTERFACE_ETH_DEV_PAM_COLLECTION_ATTRS(X) \
  X(PTRMAP, intfPam, IntfPam, Mivo::IntfId, Mivo::Pam)

class EthDevPamCollection : public Zel::Entity {
  ZEL_MODEL_CLASS(EthDevPamCollection, Zel::Entity, "Interface::EthDevPamCollection",
                  INTERFACE_ETH_DEV_PAM_COLLECTION_ATTRS)
  explicit EthDevPamCollection(const Zel::Name& name);
};

}  // namespace Interface

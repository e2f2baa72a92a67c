/*
 * Zero is refused before the store, so the old size stays in force; the shared manager is built on
 * first use.
 */
#include "packet/PktManager.h"

#include "zel/Exception.h"

namespace Mivo {

void PktManager::pktSizeIs(uint32_t size) {
  if (size == 0) Zel::throwRangeException("PktManager: packet size 0 not allowed");
  pktSize_ = size;
}

Pkt::Ptr PktManager::newPkt() const { return Pkt::Ptr(new Pkt(pktSize_)); }

PktManager::Ptr globalPktManager() {
  static const PktManager::Ptr manager(new PktManager());
  return manager;
}

}  // namespace Mivo

#pragma once
// Makes packets; holds the packet size that new packets get as capacity.
//
// pktSize() is the most bytes a packet made now can hold (default 65535, the
// largest IP datagram); changing it affects only packets made afterwards.
// globalPktManager() is the one process-wide manager.

#include <cstdint>

#include "packet/Pkt.h"
#include "zel/Ptr.h"

namespace Mivo {

class PktManager : public Zel::PtrInterface {
 public:
  using Ptr = Zel::Ptr<PktManager>;
  static constexpr uint32_t defaultPktSize = 65535;

  PktManager() = default;

  uint32_t pktSize() const { return pktSize_; }
  // A size of 0 raises a range exception: such a manager could only make
  // packets that hold nothing.
  void pktSizeIs(uint32_t size);

  // A new, empty packet with the current packet size as its capacity.
  Pkt::Ptr newPkt() const;

 private:
  uint32_t pktSize_ = defaultPktSize;
};

PktManager::Ptr globalPktManager();

}  // namespace Mivo

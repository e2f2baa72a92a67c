#pragma once
// A view of an Ethernet header (14 bytes): destination MAC (bytes 0-5),
// source MAC (6-11), EtherType (12-13). See HdrView for what a view promises.

#include "mivo/EthAddr.h"
#include "packet/HdrView.h"

namespace Mivo {

class EthHdr : public HdrView<EthHdr, 14> {
 public:
  EthHdr() = default;

  EthAddr dst() const { return EthAddr::fromBytes(bytesAt(0, EthAddr::size)); }
  EthAddr src() const { return EthAddr::fromBytes(bytesAt(6, EthAddr::size)); }
  NetU16 etherType() const { return u16(12); }
};

}  // namespace Mivo

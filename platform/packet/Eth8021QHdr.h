#pragma once
// A view of an 802.1Q tag (4 bytes, behind an EtherType 0x8100): tag control
// field (bytes 0-1: priority in the high 3 bits, drop-eligible bit, VLAN
// identifier in the low 12 bits) and the inner EtherType (bytes 2-3). See
// HdrView for what a view promises.

#include <cstdint>

#include "packet/HdrView.h"

namespace Mivo {

class Eth8021QHdr : public HdrView<Eth8021QHdr, 4> {
 public:
  Eth8021QHdr() = default;

  NetU16 tci() const { return u16(0); }
  uint8_t priority() const { return static_cast<uint8_t>(tci().value() >> 13); }
  bool dropEligible() const { return (tci().value() & 0x1000) != 0; }
  uint16_t vlan() const { return tci().value() & 0x0fff; }
  NetU16 etherType() const { return u16(2); }
};

}  // namespace Mivo

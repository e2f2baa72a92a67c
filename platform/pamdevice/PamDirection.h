#pragma once
// Which frames of an interface a packet-access device hands out, and the
// device kind values that select them.
//
// A device of the ingress kind (46) delivers the frames the interface
// received; a device of any other kind delivers the frames sent out of it
// (the egress managers give 55). Only equality with 46 decides, the same test
// the packet loggers make to tell their devices' direction.

#include <cstdint>
#include <ostream>

namespace Mivo {

enum class PamDirection : uint8_t { ingress, egress };

constexpr uint16_t ingressPamKind = 46;
constexpr uint16_t egressPamKind = 55;

constexpr PamDirection pamDirectionOf(uint16_t kind) {
  return kind == ingressPamKind ? PamDirection::ingress : PamDirection::egress;
}

inline std::ostream& operator<<(std::ostream& os, PamDirection direction) {
  return os << (direction == PamDirection::ingress ? "ingress" : "egress");
}

}  // namespace Mivo

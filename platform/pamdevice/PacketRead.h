#pragma once
// One read of a packet socket: the frame as on the wire, with where it came
// from.
//
// An 802.1Q tag the kernel took off the frame (it says so in the receive
// auxdata, which the socket must have asked for with PACKET_AUXDATA) is put
// back where it was, behind the two MAC addresses. `wire` is the frame's
// length on the wire, tag included; `bytes` is the frame cut to the capacity
// asked for, in the scratch buffer (valid until the next read into it).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Mivo {

struct PacketRead {
  enum class Outcome : uint8_t { nothing, error, frame };
  Outcome outcome = Outcome::nothing;
  // The errno of an error; nothing waiting (EAGAIN, EINTR) is no error.
  int err = 0;
  uint8_t pktType = 0;
  int ifIndex = 0;
  size_t wire = 0;
  std::string_view bytes;
};

PacketRead readPacket(int fd, size_t capacity, int flags, std::vector<uint8_t>& scratch);

// Kernel packet types up to "other host" are frames the device received;
// "outgoing" ones it sent. Looped-back and kernel-internal frames are
// neither.
bool isReceivedPktType(uint8_t pktType);
bool isSentPktType(uint8_t pktType);

}  // namespace Mivo

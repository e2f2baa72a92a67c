#include "pamdevice/PacketRead.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace Mivo {

namespace {

constexpr size_t kTagBytes = 4;
constexpr size_t kMacBytes = 12;

// The 802.1Q tag the kernel took off the frame, from the receive auxdata.
std::optional<uint32_t> strippedTag(msghdr& msg) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_PACKET || c->cmsg_type != PACKET_AUXDATA ||
        c->cmsg_len < CMSG_LEN(sizeof(tpacket_auxdata))) {
      continue;
    }
    tpacket_auxdata aux;
    std::memcpy(&aux, CMSG_DATA(c), sizeof(aux));
    // Older kernels mark no validity; a tag control field of 0 there means none.
    if (!(aux.tp_status & TP_STATUS_VLAN_VALID) && aux.tp_vlan_tci == 0) return std::nullopt;
    const uint16_t tpid =
        (aux.tp_status & TP_STATUS_VLAN_TPID_VALID) ? aux.tp_vlan_tpid : ETH_P_8021Q;
    return (uint32_t{tpid} << 16) | aux.tp_vlan_tci;
  }
  return std::nullopt;
}

}  // namespace

bool isReceivedPktType(uint8_t pktType) { return pktType <= PACKET_OTHERHOST; }
bool isSentPktType(uint8_t pktType) { return pktType == PACKET_OUTGOING; }

PacketRead readPacket(int fd, size_t capacity, int flags, std::vector<uint8_t>& scratch) {
  // Room before the frame for the tag to be put back without moving the
  // frame's payload.
  scratch.resize(kTagBytes + capacity);
  uint8_t* start = scratch.data() + kTagBytes;
  sockaddr_ll from{};
  iovec iov{start, capacity};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(tpacket_auxdata))];
  msghdr msg{};
  msg.msg_name = &from;
  msg.msg_namelen = sizeof(from);
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  PacketRead read;
  // MSG_TRUNC: the result is the frame's full length, even past the buffer.
  const ssize_t length = ::recvmsg(fd, &msg, MSG_TRUNC | flags);
  if (length < 0) {
    const int err = errno;
    if (err != EAGAIN && err != EWOULDBLOCK && err != EINTR) {
      read.outcome = PacketRead::Outcome::error;
      read.err = err;
    }
    return read;
  }
  read.outcome = PacketRead::Outcome::frame;
  read.pktType = from.sll_pkttype;
  read.ifIndex = from.sll_ifindex;
  size_t wire = static_cast<size_t>(length);
  size_t taken = std::min(wire, capacity);
  const std::optional<uint32_t> tag = strippedTag(msg);
  if (tag && taken >= kMacBytes) {
    // Back where it was on the wire: behind the two MAC addresses.
    std::memmove(start - kTagBytes, start, kMacBytes);
    start -= kTagBytes;
    const uint32_t netTag = htonl(*tag);
    std::memcpy(start + kMacBytes, &netTag, kTagBytes);
    wire += kTagBytes;
    taken += kTagBytes;
  }
  read.wire = wire;
  read.bytes = std::string_view(reinterpret_cast<const char*>(start), std::min(taken, capacity));
  return read;
}

}  // namespace Mivo

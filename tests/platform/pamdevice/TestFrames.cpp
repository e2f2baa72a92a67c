/*
 * Builds recognizable Ethernet frames, reads their markers back and sends them raw from a chosen
 * device. testFrame and markerOf must agree on the layout: the test EtherType follows the MAC
 * addresses, or a 4-byte tag when there is one, and the marker comes right after it. RawSender
 * looks its device up once, when constructed, and addresses each send by that index.
 */
#include "TestFrames.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "netns/SocketAt.h"

namespace PamTest {

namespace {

void putU16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v >> 8);
  s[at + 1] = static_cast<char>(v & 0xff);
}

uint16_t u16At(const std::string& s, size_t at) {
  // Without the casts a signed char such as 0x88 would be sign-extended and spoil the upper bits.
  return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) |
                               static_cast<uint8_t>(s[at + 1]));
}

}  // namespace

std::string testFrame(uint8_t marker, size_t length, std::optional<uint16_t> tci) {
  std::string f(length, '\0');
  const uint8_t dst[6] = {0x02, 0, 0, 0, 0, 0x02};
  const uint8_t src[6] = {0x02, 0, 0, 0, 0, 0x01};
  std::memcpy(f.data(), dst, 6);
  std::memcpy(f.data() + 6, src, 6);
  size_t at = 12;
  if (tci) {
    putU16(f, at, ETH_P_8021Q);
    putU16(f, at + 2, *tci);
    at += 4;
  }
  putU16(f, at, kTestEtherType);
  f[at + 2] = static_cast<char>(marker);
  // The filler is the byte's own offset modulo 256: untagged, the marker is at 14 and byte 15
  // holds 0x0f.
  for (size_t i = at + 3; i < length; ++i) f[i] = static_cast<char>(i & 0xff);
  return f;
}

std::optional<uint8_t> markerOf(const std::string& frame) {
  size_t at = 12;
  if (frame.size() >= 18 && u16At(frame, at) == ETH_P_8021Q) at += 4;
  // The length test comes first, so that u16At never reads past the end of a short frame.
  if (frame.size() < at + 3 || u16At(frame, at) != kTestEtherType) return std::nullopt;
  return static_cast<uint8_t>(frame[at + 2]);
}

RawSender::RawSender(const std::string& ns, const std::string& device)
    : fd_(Mivo::socketAt(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0, ns)) {
  if (!fd_.valid()) throw std::runtime_error("sender socket: " + std::string(std::strerror(errno)));
  ifreq req{};
  // At most IFNAMSIZ - 1 bytes go into the zeroed request, so the name stays terminated.
  std::strncpy(req.ifr_name, device.c_str(), IFNAMSIZ - 1);
  if (::ioctl(fd_.get(), SIOCGIFINDEX, &req) != 0) {
    throw std::runtime_error("sender device " + device + ": " + std::strerror(errno));
  }
  ifIndex_ = req.ifr_ifindex;
}

void RawSender::send(const std::string& frame) const {
  sockaddr_ll to{};
  to.sll_family = AF_PACKET;
  to.sll_ifindex = ifIndex_;
  to.sll_halen = 6;
  // Takes the destination from the frame itself, which must therefore hold at least 6 bytes.
  std::memcpy(to.sll_addr, frame.data(), 6);
  const ssize_t n = ::sendto(fd_.get(), frame.data(), frame.size(), 0,
                             reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  if (n != static_cast<ssize_t>(frame.size())) {
    throw std::runtime_error("send: " + std::string(std::strerror(errno)));
  }
}

}  // namespace PamTest

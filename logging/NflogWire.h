#pragma once
// The NFLOG netlink wire: the configuration requests the socket sends, the
// receive-buffer size it asks for, and the walk over one received buffer.
//
// Everything here is pure (no socket): the socket (logging/NflogSocket.h)
// sends what the builders write and hands what it receives to
// nflogWalkBuffer, so both can be checked on crafted bytes.
//
// The builders write one request at the start of `buffer` (which must hold
// at least 32 bytes, aligned for a netlink header) and return its netlink
// header; the caller sends nlmsg_len bytes from there. They are plain names,
// outside any namespace, like the libmnl calls they wrap.

#include <linux/netlink.h>

#include <cstddef>
#include <cstdint>
#include <functional>

// Protocol-family command (unbind or bind) for AF_INET, group 0.
nlmsghdr* nflogBuildCfgPfRequest(char* buffer, uint8_t command);
// Group command (bind) for AF_INET and the given group.
nlmsghdr* nflogBuildCfgRequest(char* buffer, uint8_t command, uint16_t group);
// Copy mode and range of the given group (family AF_UNSPEC).
nlmsghdr* nflogBuildCfgParams(char* buffer, uint8_t copyMode, uint32_t copyRange, uint16_t group);

namespace Vantor {

// The NFLOG group the egress logging rules hand their packets to.
inline constexpr uint16_t kNflogGroup = 2;
// One read of the socket: the most bytes taken per readable notification.
inline constexpr size_t kNflogReceiveBytes = 9500;
// The receive buffer asked for when PLOV_RCVBUFSIZE names no usable size.
inline constexpr int kNflogDefaultRcvBufSize = 4194304;

// The receive-buffer size for a PLOV_RCVBUFSIZE value (null: not set): a
// base-10 integer (leading blanks and a sign allowed) that is the whole text
// and lies in 1 to 4194304; anything else gives 4194304.
int nflogRcvBufSize(const char* text);

// How a walk over one received buffer ended.
enum class NflogWalkEnd {
  exhausted,    // no further whole message in the buffer
  done,         // NLMSG_DONE: the end of a multipart batch
  foreignPort,  // a message for another port: the rest was dropped
};

// Walks the netlink messages of `bytes` received bytes. A message whose
// port id is neither 0 nor `portId` ends the walk (errno becomes ESRCH);
// NLMSG_DONE ends it; NLMSG_ERROR is traced with its error text (one shorter
// than its error header is traced as truncated, its code never read) and the
// walk goes on; other control messages are skipped; every message of type
// 16 or above goes to `onPacket`, in order. Never reads past `bytes`.
NflogWalkEnd nflogWalkBuffer(const void* buffer, size_t bytes, uint32_t portId,
                             const std::function<void(const nlmsghdr*)>& onPacket);

}  // namespace Vantor

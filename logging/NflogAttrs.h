#pragma once
// The attributes of one nfnetlink_log packet message.
//
// A packet message is a netlink header, the 4-byte nfnetlink family header
// and attributes. nflogReadAttrs takes in the attributes of types 0 to 17
// (NFULA_UNSPEC to NFULA_HWLEN), each checked as the kernel's interface
// defines it; a later attribute of a type replaces an earlier one, a type
// above 17 is passed over, and the first attribute that fails its check ends
// the parse (what came before it is kept). Attributes are read only within
// the message's nlmsg_len, whatever the buffer holds behind it.
//
// The result points into the message: it is valid while the message is.

#include <linux/netlink.h>

#include <array>
#include <cstddef>
#include <cstdint>

// The libmnl attribute callback: enters `attr` into the table of 18 slots
// that `table` points to. MNL_CB_OK, or MNL_CB_ERROR for an attribute that
// fails its check.
int parseAttr(const nlattr* attr, void* table);

namespace Vantor {

// NFULA_HWLEN, the highest attribute type taken in.
inline constexpr int kNflogMaxAttr = 17;
using NflogAttrTable = std::array<const nlattr*, kNflogMaxAttr + 1>;

// The table of one message (cleared first).
void nflogReadAttrs(const nlmsghdr* nlh, NflogAttrTable& table);

// The bytes of one attribute's payload.
struct NflogBytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// What the packet path uses of a message.
struct NflogPacketAttrs {
  uint32_t inIfIndex = 0;   // NFULA_IFINDEX_INDEV, host order; 0 without it
  uint32_t outIfIndex = 0;  // NFULA_IFINDEX_OUTDEV, host order; 0 without it
  bool hasHwHeader = false;
  NflogBytes hwHeader;  // NFULA_HWHEADER: the link-layer header
  bool hasPayload = false;
  NflogBytes payload;  // NFULA_PAYLOAD: the packet from its network header on
};

NflogPacketAttrs nflogPacketAttrs(const nlmsghdr* nlh);

}  // namespace Vantor

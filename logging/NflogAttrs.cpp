/*
 * Reads the attributes of an NFLOG netlink message into a table indexed by attribute type, then
 * picks out the interface indexes, the hardware header and the payload. libmnl walks the
 * attributes and calls parseAttr for each, which checks sizes before storing a pointer. The
 * results point into the message, so its buffer has to outlive them.
 */
#include "logging/NflogAttrs.h"

#include <arpa/inet.h>
#include <libmnl/libmnl.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_log.h>

int parseAttr(const nlattr* attr, void* table) {
  auto& tb = *static_cast<Vantor::NflogAttrTable*>(table);
  // An unknown type is skipped without ending the walk. This check also bounds the index used for
  // the table below.
  if (mnl_attr_type_valid(attr, Vantor::kNflogMaxAttr) < 0) return MNL_CB_OK;
  const uint16_t type = mnl_attr_get_type(attr);
  int valid = 0;
  switch (type) {
    case NFULA_MARK:
    case NFULA_IFINDEX_INDEV:
    case NFULA_IFINDEX_OUTDEV:
    case NFULA_IFINDEX_PHYSINDEV:
    case NFULA_IFINDEX_PHYSOUTDEV:
      valid = mnl_attr_validate(attr, MNL_TYPE_U32);
      break;
    case NFULA_TIMESTAMP:
      valid = mnl_attr_validate2(attr, MNL_TYPE_UNSPEC, sizeof(nfulnl_msg_packet_timestamp));
      break;
    case NFULA_HWADDR:
      valid = mnl_attr_validate2(attr, MNL_TYPE_UNSPEC, sizeof(nfulnl_msg_packet_hw));
      break;
    case NFULA_PREFIX:
      valid = mnl_attr_validate(attr, MNL_TYPE_NUL_STRING);
      break;
    // The hardware header and the payload vary in length, so they are stored unchecked and read
    // with their own length.
    default:
      break;
  }
  if (valid < 0) return MNL_CB_ERROR;
  // When a type occurs twice, the later attribute replaces the earlier one.
  tb[type] = attr;
  return MNL_CB_OK;
}

namespace Vantor {

namespace {

// Indexes arrive in network byte order. Linux numbers interfaces from 1, so 0 can stand for an
// absent attribute.
uint32_t ifIndex(const nlattr* attr) { return attr ? ntohl(mnl_attr_get_u32(attr)) : 0; }

NflogBytes payloadOf(const nlattr* attr) {
  return {static_cast<const uint8_t*>(mnl_attr_get_payload(attr)), mnl_attr_get_payload_len(attr)};
}

}  // namespace

void nflogReadAttrs(const nlmsghdr* nlh, NflogAttrTable& table) {
  table.fill(nullptr);
  // The attributes lie between the family header and nlmsg_len itself (not
  // its 4-byte rounding, which may lie past the bytes received).
  const size_t headers = MNL_NLMSG_HDRLEN + MNL_ALIGN(sizeof(nfgenmsg));
  // The headers take 16 + 4 = 20 bytes, so a length of 52 leaves 32 bytes of attributes. Below 20
  // the unsigned subtraction further down would wrap to a huge length.
  if (nlh->nlmsg_len <= headers) return;
  const char* attrs = reinterpret_cast<const char*>(nlh) + headers;
  // The result is not needed: a failed check keeps what came before.
  (void)mnl_attr_parse_payload(attrs, nlh->nlmsg_len - headers, parseAttr, &table);
}

NflogPacketAttrs nflogPacketAttrs(const nlmsghdr* nlh) {
  NflogAttrTable tb;
  nflogReadAttrs(nlh, tb);
  NflogPacketAttrs out;
  out.inIfIndex = ifIndex(tb[NFULA_IFINDEX_INDEV]);
  out.outIfIndex = ifIndex(tb[NFULA_IFINDEX_OUTDEV]);
  if (tb[NFULA_HWHEADER]) {
    out.hasHwHeader = true;
    out.hwHeader = payloadOf(tb[NFULA_HWHEADER]);
  }
  if (tb[NFULA_PAYLOAD]) {
    out.hasPayload = true;
    out.payload = payloadOf(tb[NFULA_PAYLOAD]);
  }
  return out;
}

}  // namespace Vantor

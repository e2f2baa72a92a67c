// Reading the attributes of an nfnetlink_log packet message.

#include <gtest/gtest.h>
#include <linux/netfilter/nfnetlink_log.h>

#include <cstring>
#include <memory>
#include <string>

#include "logging/NflogAttrs.h"
#include "tests/logging/NflogMessageBytes.h"

namespace {

using VantorTest::NflogMessageBytes;

// The attributes of a message copied into an exactly sized, aligned buffer.
struct Parsed {
  // Rounds up to whole 32-bit words, which gives the alignment nlmsghdr needs: 17 bytes take 5
  // words. With no slack behind the message, a memory checker can catch a read past its end.
  explicit Parsed(const std::string& bytes) : storage(new uint32_t[(bytes.size() + 3) / 4]) {
    std::memcpy(storage.get(), bytes.data(), bytes.size());
    attrs = Vantor::nflogPacketAttrs(reinterpret_cast<const nlmsghdr*>(storage.get()));
  }
  // Owns the bytes that the payload in attrs points into, so both are kept together.
  std::unique_ptr<uint32_t[]> storage;
  Vantor::NflogPacketAttrs attrs;
};

// Goes by the size, as the bytes carry no terminating NUL.
std::string str(const Vantor::NflogBytes& b) {
  return std::string(reinterpret_cast<const char*>(b.data), b.size);
}

// The out index has four different bytes, so a missing conversion from big-endian would show. The
// attribute of unknown type stands before the link-layer header, which is still found: unknown
// types are passed over. The header's size is 14 without the padding.
TEST(NflogAttrs, PacketMessageGivesDevicesLinkHeaderAndPayload) {
  const Parsed p(NflogMessageBytes()
                     .attr(NFULA_PACKET_HDR, std::string(4, '\0'))
                     .attrU32(NFULA_MARK, 7)
                     .attrU32(NFULA_IFINDEX_INDEV, 3)
                     .attrU32(NFULA_IFINDEX_OUTDEV, 0x01020304)
                     .attr(NFULA_PREFIX, std::string("pfx\0", 4))
                     .attr(NFULA_PAYLOAD, "first")
                     .attr(NFULA_PAYLOAD, "second")
                     .attr(40, "unknown type")
                     .hwHeader(0x0800)
                     .bytes());
  EXPECT_EQ(p.attrs.inIfIndex, 3u);
  EXPECT_EQ(p.attrs.outIfIndex, 0x01020304u);
  ASSERT_TRUE(p.attrs.hasHwHeader);
  EXPECT_EQ(p.attrs.hwHeader.size, 14u);
  // A later attribute of a type replaces an earlier one.
  EXPECT_EQ(str(p.attrs.payload), "second");
}

// Each bad attribute sits between a good in-device index and a link-layer header with an
// out-device index. The first is kept and the later two are lost, even when the bad attribute is
// one whose value is not reported, such as the mark.
TEST(NflogAttrs, FailedCheckEndsTheParseKeepingWhatCameBefore) {
  const struct {
    const char* name;
    uint16_t type;
    std::string payload;
  } cases[] = {
      {"mark of 2 bytes", NFULA_MARK, std::string(2, '\0')},
      {"outdev of 8 bytes", NFULA_IFINDEX_OUTDEV, std::string(8, '\0')},
      {"timestamp of 8 bytes", NFULA_TIMESTAMP, std::string(8, '\0')},
      {"hwaddr of 6 bytes", NFULA_HWADDR, std::string(6, '\0')},
      {"prefix without NUL", NFULA_PREFIX, "abc"},
      {"empty prefix", NFULA_PREFIX, ""},
  };
  for (const auto& c : cases) {
    const Parsed p(NflogMessageBytes()
                       .attrU32(NFULA_IFINDEX_INDEV, 5)
                       .attr(c.type, c.payload)
                       .hwHeader(0x0800)
                       .attrU32(NFULA_IFINDEX_OUTDEV, 9)
                       .bytes());
    EXPECT_EQ(p.attrs.inIfIndex, 5u) << c.name;
    EXPECT_FALSE(p.attrs.hasHwHeader) << c.name;
    EXPECT_EQ(p.attrs.outIfIndex, 0u) << c.name;
  }
}

TEST(NflogAttrs, AttributesBeyondTheMessageLengthAreNotRead) {
  // nlmsg_len ends inside the payload attribute: the attribute is not whole,
  // so neither it nor anything behind it is taken.
  const std::string whole = NflogMessageBytes()
                                .attrU32(NFULA_IFINDEX_OUTDEV, 4)
                                .attr(NFULA_PAYLOAD, "0123456789")
                                .bytes();
  // The buffer still holds the whole 44 bytes; just the length field says 39. The payload
  // attribute starts at 28 and, with its length of 14, ends at 42, so it does not fit.
  const Parsed p(NflogMessageBytes()
                     .attrU32(NFULA_IFINDEX_OUTDEV, 4)
                     .attr(NFULA_PAYLOAD, "0123456789")
                     .lengthIs(static_cast<uint32_t>(whole.size() - 5))
                     .bytes());
  EXPECT_EQ(p.attrs.outIfIndex, 4u);
  EXPECT_FALSE(p.attrs.hasPayload);
}

// The attribute starts at offset 20: 16 bytes of netlink header and 4 of family header. A length
// of 16 has no family header, 19 has part of one, and 20 ends right before the attribute.
TEST(NflogAttrs, MessageWithoutRoomForAttributesHasNone) {
  for (uint32_t len : {16u, 19u, 20u}) {
    const Parsed p(NflogMessageBytes().attrU32(NFULA_IFINDEX_OUTDEV, 4).lengthIs(len).bytes());
    EXPECT_EQ(p.attrs.outIfIndex, 0u) << len;
  }
}

}  // namespace

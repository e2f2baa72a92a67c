// The layer-3/4 summaries and protocol names the ACL log lines carry.

#include <gtest/gtest.h>

#include "logging/AclLogTexts.h"
#include "tests/platform/packet/FrameBytes.h"

namespace {

using PacketTest::FrameBytes;

// A view that is not asked for stays default-constructed, and the summary code takes such a view
// as absent.
struct Views {
  FrameBytes bytes;
  Mivo::IpHdr ip;
  Mivo::TcpHdr tcp;
  Mivo::UdpHdr udp;
  Mivo::IcmpHdr icmp;
};

// An IPv4 header of `protocol` from 10.0.0.1 to 10.0.0.2 and 20 transport
// bytes: ports 1024 -> 22 (as TCP or UDP), or type 8 code 0 (as ICMP).
Views views(uint8_t protocol, bool tcp, bool udp, bool icmp) {
  Views v;
  v.bytes = PacketTest::ipv4Header(protocol, 0x0a000001, 0x0a000002);
  if (protocol == 1) {
    // Type and code are followed by 18 zeros, which makes the same 20 transport bytes as the two
    // ports and 16 zeros below.
    v.bytes.u8(8).u8(0).zeros(18);
  } else {
    v.bytes.u16(1024).u16(22).zeros(16);
  }
  // The transport bytes start at offset 20, behind an IPv4 header without options.
  const uint8_t* l4 = v.bytes.bytes().data() + 20;
  v.ip = Mivo::IpHdr::at(v.bytes.bytes().data(), 20);
  // The flags are independent of `protocol`, so a case can leave out the matching view or give
  // several at once.
  if (tcp) v.tcp = Mivo::TcpHdr::at(l4, 20);
  if (udp) v.udp = Mivo::UdpHdr::at(l4, 20);
  if (icmp) v.icmp = Mivo::IcmpHdr::at(l4, 20);
  return v;
}

TEST(AclLogTextsTest, L3AndL4SummaryFollowsTheTransportViewGiven) {
  struct Case {
    Views v;
    const char* text;
  };
  // The leading name comes from the IP header alone: protocol 6 without a TCP view still reads
  // "tcp" but loses its ports, and 50, which has no name, is printed as a number.
  const Case cases[] = {
      {views(6, true, false, false), "tcp 10.0.0.1(1024) -> 10.0.0.2(22)"},
      {views(17, false, true, false), "udp 10.0.0.1(1024) -> 10.0.0.2(22)"},
      {views(1, false, false, true), "icmp 10.0.0.1 -> 10.0.0.2 type=8 code=0"},
      {views(6, false, false, false), "tcp 10.0.0.1 -> 10.0.0.2"},
      {views(50, false, false, false), "50 10.0.0.1 -> 10.0.0.2"},
      // TCP before UDP before ICMP.
      {views(6, true, true, true), "tcp 10.0.0.1(1024) -> 10.0.0.2(22)"},
      {views(17, false, true, true), "udp 10.0.0.1(1024) -> 10.0.0.2(22)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Vantor::getL3AndL4Info(c.v.ip, c.v.tcp, c.v.udp, c.v.icmp), c.text);
  }
}

TEST(AclLogTextsTest, NoIpv4ViewGivesTheEmptyText) {
  // With each transport view present, only the missing IP view can account for the empty text.
  const Views v = views(6, true, true, true);
  EXPECT_EQ(Vantor::getL3AndL4Info(Mivo::IpHdr(), v.tcp, v.udp, v.icmp), "");
}

TEST(AclLogTextsTest, ProtocolNamesAndNumbers) {
  const std::pair<uint8_t, const char*> cases[] = {
      {1, "icmp"},  {2, "igmp"},   {6, "tcp"},    {17, "udp"},  {89, "ospf"},
      {103, "pim"}, {112, "vrrp"}, {124, "isis"}, {59, "ipv6"}, {58, "icmpv6"},
      {0, "0"},     {41, "41"},    {255, "255"},
  };
  // The number is cast to int for the failure message because a uint8_t would be streamed as a
  // character.
  for (const auto& [number, text] : cases) {
    EXPECT_EQ(Vantor::protocolToString(Mivo::IpProto(number)), text) << int(number);
  }
}

}  // namespace

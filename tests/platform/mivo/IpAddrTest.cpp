#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "mivo/IpAddr.h"
#include "mivo/IpAddrWithFullMask.h"
#include "zel/Exception.h"

namespace {

using Mivo::IpAddr;
using Mivo::IpAddrWithFullMask;

TEST(IpAddrTest, GivesHostAndNetworkOrder) {
  IpAddr addr("10.1.2.3");
  EXPECT_EQ(addr.value(), 0x0a010203u);
  EXPECT_EQ(addr.valueNbo(), htonl(0x0a010203u));
  EXPECT_EQ(IpAddr::fromNbo(htonl(0x0a010203u)), addr);
  const uint8_t wire[] = {10, 1, 2, 3};
  EXPECT_EQ(IpAddr::fromBytes(wire), addr);
  EXPECT_EQ(addr.stringValue(), "10.1.2.3");
  EXPECT_EQ(IpAddr(0xffffffffu).stringValue(), "255.255.255.255");
  EXPECT_EQ(IpAddr().stringValue(), "0.0.0.0");
}

TEST(IpAddrTest, RejectsMalformedTexts) {
  const char* bad[] = {"",          "10.1.2",    "10.1.2.3.4", "10.1.2.256", "10.1.2.-1",
                       "010.1.2.3", "10.1.2.3 ", "a.b.c.d",    "10..2.3",    "1234567890.1.2.3"};
  for (const char* text : bad) EXPECT_THROW(IpAddr{text}, Zel::RangeException) << text;
}

TEST(IpAddrWithFullMaskTest, ParsesPrefixFullMaskAndBareForms) {
  EXPECT_EQ(IpAddrWithFullMask("10.0.0.0/8").mask(), IpAddr("255.0.0.0"));
  EXPECT_EQ(IpAddrWithFullMask("10.0.0.0/0").mask(), IpAddr("0.0.0.0"));
  EXPECT_EQ(IpAddrWithFullMask("10.0.0.1/32").mask(), IpAddr("255.255.255.255"));
  EXPECT_EQ(IpAddrWithFullMask("10.0.0.1").mask(), IpAddr("255.255.255.255"));
  IpAddrWithFullMask odd("10.0.20.0/255.0.255.0");
  EXPECT_EQ(odd.address(), IpAddr("10.0.20.0"));
  EXPECT_EQ(odd.mask(), IpAddr("255.0.255.0"));
  EXPECT_EQ(odd.stringValue(), "10.0.20.0/255.0.255.0");
  EXPECT_EQ(IpAddrWithFullMask("10.0.0.0/8").stringValue(), "10.0.0.0/255.0.0.0");
  EXPECT_EQ(IpAddrWithFullMask().stringValue(), "0.0.0.0/0.0.0.0");
}

TEST(IpAddrWithFullMaskTest, NonContiguousMaskComparesOnlyMaskedBits) {
  IpAddrWithFullMask odd("10.99.20.99/255.0.255.0");
  EXPECT_TRUE(odd.contains(IpAddr("10.1.20.7")));
  EXPECT_TRUE(odd.contains(IpAddr("10.255.20.255")));
  EXPECT_FALSE(odd.contains(IpAddr("11.1.20.7")));
  EXPECT_FALSE(odd.contains(IpAddr("10.1.21.7")));
  EXPECT_FALSE(odd.contiguous());
  EXPECT_EQ(odd.prefixLength(), -1);

  EXPECT_TRUE(IpAddrWithFullMask().contains(IpAddr("192.0.2.1")));
  IpAddrWithFullMask net("192.168.0.0/16");
  EXPECT_TRUE(net.contains(IpAddr("192.168.255.1")));
  EXPECT_FALSE(net.contains(IpAddr("192.169.0.1")));
  EXPECT_EQ(net.prefixLength(), 16);
  EXPECT_EQ(IpAddrWithFullMask().prefixLength(), 0);
  EXPECT_EQ(IpAddrWithFullMask("1.2.3.4").prefixLength(), 32);
}

TEST(IpAddrWithFullMaskTest, RejectsMalformedTexts) {
  const char* bad[] = {"",
                       "10.0.0.0/",
                       "10.0.0.0/33",
                       "10.0.0.0/-1",
                       "10.0.0.0/8/8",
                       "10.0.0.0/255.0.0",
                       "10.0.0.0/x",
                       "/8",
                       "10.0.0.0 /8",
                       "10.0.0.0/99999999999999999999"};
  for (const char* text : bad) {
    EXPECT_THROW(IpAddrWithFullMask{text}, Zel::RangeException) << text;
  }
  EXPECT_THROW(IpAddrWithFullMask::prefixMask(33), Zel::RangeException);
}

}  // namespace

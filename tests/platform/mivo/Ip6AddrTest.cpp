#include <gtest/gtest.h>

#include <string>

#include "mivo/Ip6Addr.h"
#include "mivo/Ip6AddrWithMask.h"
#include "zel/Exception.h"

namespace {

using Mivo::Ip6Addr;
using Mivo::Ip6AddrWithMask;

TEST(Ip6AddrTest, PrintsCompressedLowerCaseForm) {
  EXPECT_EQ(Ip6Addr("2001:0DB8:0000:0000:0000:0000:0000:0001").stringValue(), "2001:db8::1");
  EXPECT_EQ(Ip6Addr().stringValue(), "::");
  EXPECT_EQ(Ip6Addr("fe80::1").byte(0), 0xfe);
  EXPECT_EQ(Ip6Addr("fe80::1").byte(15), 0x01);
  uint8_t wire[16] = {0x20, 0x01, 0x0d, 0xb8};
  wire[15] = 2;
  EXPECT_EQ(Ip6Addr::fromBytes(wire), Ip6Addr("2001:db8::2"));
}

TEST(Ip6AddrTest, RejectsMalformedTexts) {
  const char* bad[] = {"", "1::2::3", "gg::1", "2001:db8::1 ", "12345::", "1.2.3.4", ":::"};
  for (const char* text : bad) EXPECT_THROW(Ip6Addr{text}, Zel::RangeException) << text;
  EXPECT_THROW(Ip6Addr{std::string(200, '1')}, Zel::RangeException);
}

TEST(Ip6AddrWithMaskTest, ContainsComparesThePrefixBits) {
  Ip6AddrWithMask net("2001:db8:1::/48");
  EXPECT_TRUE(net.contains(Ip6Addr("2001:db8:1:ffff::1")));
  EXPECT_FALSE(net.contains(Ip6Addr("2001:db8:2::1")));

  // A length that ends inside a byte: /65 looks at the top bit of byte 8.
  Ip6AddrWithMask odd(Ip6Addr("2001:db8::8000:0:0:0"), 65);
  EXPECT_TRUE(odd.contains(Ip6Addr("2001:db8::ffff:0:0:1")));
  EXPECT_FALSE(odd.contains(Ip6Addr("2001:db8::7fff:0:0:1")));

  EXPECT_TRUE(Ip6AddrWithMask().contains(Ip6Addr("fe80::1")));
  Ip6AddrWithMask host("fe80::1");
  EXPECT_EQ(host.maskLen(), 128u);
  EXPECT_TRUE(host.contains(Ip6Addr("fe80::1")));
  EXPECT_FALSE(host.contains(Ip6Addr("fe80::2")));
}

TEST(Ip6AddrWithMaskTest, ParsesAndRejects) {
  EXPECT_EQ(Ip6AddrWithMask("2001:db8::/32").stringValue(), "2001:db8::/32");
  EXPECT_EQ(Ip6AddrWithMask().stringValue(), "::/0");
  const char* bad[] = {"2001:db8::/129", "2001:db8::/", "2001:db8::/-1",
                       "2001:db8::/x",   "/64",         "2001:db8::/64/1"};
  for (const char* text : bad) EXPECT_THROW(Ip6AddrWithMask{text}, Zel::RangeException) << text;
  try {
    Ip6AddrWithMask(Ip6Addr(), 129);
    FAIL() << "no exception";
  } catch (const Zel::RangeException& e) {
    EXPECT_STREQ(e.what(), "Ip6AddrWithMask::maskLen > 128 not allowed");
  }
}

}  // namespace

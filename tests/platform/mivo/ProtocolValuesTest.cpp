#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "mivo/IcmpCode.h"
#include "mivo/IcmpType.h"
#include "mivo/IpProto.h"
#include "mivo/NamespaceName.h"
#include "zel/Exception.h"

namespace {

TEST(IpProtoTest, ParsesDecimalAndHexTexts) {
  struct Case {
    const char* text;
    unsigned value;
  } cases[] = {{"17", 17},   {"0x11", 17}, {"0X11", 17}, {"0xff", 255}, {"0xFF", 255},
               {"255", 255}, {"0", 0},     {"0x0", 0},   {"006", 6}};
  for (const Case& c : cases)
    EXPECT_EQ(Mivo::IpProto(std::string_view(c.text)).value(), c.value) << c.text;

  const char* bad[] = {"", "256", "0x100", "0x", "-1", "+6", "tcp", "1 7", "17 ", "0x1g"};
  for (const char* text : bad) {
    EXPECT_THROW(Mivo::IpProto{std::string_view(text)}, Zel::RangeException) << text;
  }
}

TEST(IpProtoTest, StreamFormFollowsTheStreamsNumberFormatting) {
  std::ostringstream os;
  os << Mivo::IpProto(17) << " " << std::hex << Mivo::IpProto(17) << " " << std::showbase
     << Mivo::IpProto(17);
  EXPECT_EQ(os.str(), "17 11 0x11");
  EXPECT_EQ(Mivo::IpProto(6).stringValue(), "6");

  std::ostringstream icmp;
  icmp << Mivo::IcmpType(8) << "/" << Mivo::IcmpCode(0);
  EXPECT_EQ(icmp.str(), "8/0");
  EXPECT_EQ(Mivo::IcmpType(3), Mivo::IcmpType(3));
  EXPECT_NE(Mivo::IcmpCode(3), Mivo::IcmpCode(4));
}

TEST(NamespaceNameTest, AcceptsUpTo150Bytes) {
  EXPECT_STREQ(Mivo::DEFAULT_NS, "default");
  EXPECT_EQ(Mivo::NamespaceName(Mivo::DEFAULT_NS), "default");
  EXPECT_EQ(Mivo::NamespaceName(std::string(150, 'n')).stringValue().size(), 150u);
  try {
    Mivo::NamespaceName(std::string(151, 'n'));
    FAIL() << "no exception";
  } catch (const Zel::RangeException& e) {
    EXPECT_STREQ(e.what(), "NamespaceName::bytes > 150 not allowed");
  }
}

}  // namespace

/*
 * Checks that Ethernet addresses convert between colon text, 16-bit words and raw bytes without
 * loss, and that malformed text is refused.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "mivo/EthAddr.h"
#include "zel/Exception.h"

namespace {

TEST(EthAddrTest, ParsesAndPrintsColonForm) {
  // Input may mix upper and lower case; output is lower case, so printing gives one fixed form.
  Mivo::EthAddr addr("01:80:C2:00:0a:Ff");
  EXPECT_EQ(addr.stringValue(), "01:80:c2:00:0a:ff");
  std::ostringstream os;
  os << addr;
  EXPECT_EQ(os.str(), "01:80:c2:00:0a:ff");
  EXPECT_EQ(Mivo::EthAddr(addr.stringValue()), addr);
  EXPECT_TRUE(Mivo::EthAddr().isZero());
  EXPECT_EQ(Mivo::EthAddr().stringValue(), "00:00:00:00:00:00");
}

TEST(EthAddrTest, ReadsWordsInAddressOrder) {
  Mivo::EthAddr addr("01:23:45:67:89:ab");
  // The first byte of each pair is the high one: bytes 01 and 23 give 0x0123 on any host byte
  // order.
  EXPECT_EQ(addr.word(0), 0x0123);
  EXPECT_EQ(addr.word(1), 0x4567);
  EXPECT_EQ(addr.word(2), 0x89ab);
  EXPECT_EQ(Mivo::EthAddr(0x0123, 0x4567, 0x89ab), addr);
  const uint8_t wire[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab};
  EXPECT_EQ(Mivo::EthAddr::fromBytes(wire), addr);

  // Clearing the last byte turns any 01:80:c2:00:00:xx into the base address.
  Mivo::EthAddr dmac("01:80:c2:00:00:0e");
  dmac.byteIs(5, 0);
  EXPECT_EQ(dmac, Mivo::EthAddr("01:80:c2:00:00:00"));
}

TEST(EthAddrTest, RejectsMalformedTexts) {
  // Six groups of exactly two hex digits are required. "+1" and " 1" are listed because common
  // number parsers accept a sign or leading blank.
  const char* bad[] = {"",
                       "01:80:c2:00:00",
                       "01:80:c2:00:00:00:00",
                       "1:80:c2:00:00:00",
                       "01-80-c2-00-00-00",
                       "01:80:c2:00:00:0g",
                       "01:80:c2:00:00:+1",
                       " 1:80:c2:00:00:00",
                       "0180.c200.0000",
                       "01:80:c2:00:00:00 "};
  for (const char* text : bad) {
    EXPECT_THROW(Mivo::EthAddr{text}, Zel::RangeException) << text;
  }
}

}  // namespace

/*
 * Checks the packet buffer: content is copied in up to a fixed capacity, and headers are stripped
 * by moving the start forward while the end stays put. A manager sets the capacity when it makes a
 * packet, so later size changes leave existing packets alone. Most tests use a manager of their
 * own; the last one changes the process-wide manager and has to restore its size for the tests
 * that follow.
 */
#include <gtest/gtest.h>

#include <string>

#include "packet/Pkt.h"
#include "packet/PktManager.h"
#include "zel/Exception.h"

namespace {

using Mivo::Pkt;
using Mivo::PktManager;

// Passes the length explicitly, so zero bytes in the content do not end the string early.
std::string contentOf(const Pkt& pkt) {
  return std::string(reinterpret_cast<const char*>(pkt.firstByte()), pkt.bytes());
}

TEST(PktTest, NewPacketIsEmptyAndTakesACopyOfItsContent) {
  PktManager manager;
  Pkt::Ptr pkt = manager.newPkt();
  EXPECT_EQ(pkt->bytes(), 0u);
  EXPECT_EQ(pkt->capacity(), PktManager::defaultPktSize);

  std::string source = "abcdef";
  EXPECT_TRUE(pkt->stringValueIs(source));
  source[0] = 'X';
  EXPECT_EQ(contentOf(*pkt), "abcdef");
  EXPECT_NE(pkt->firstByte(), reinterpret_cast<const uint8_t*>(source.data()));

  // Replacing the content also resets a moved start.
  pkt->delSharedHeadData(2);
  // The explicit length is needed because the first byte is zero: a plain literal would be taken
  // as empty.
  EXPECT_TRUE(pkt->stringValueIs(std::string_view("\0\1\2", 3)));
  EXPECT_EQ(pkt->bytes(), 3u);
  EXPECT_EQ(pkt->firstByte()[0], 0);
  EXPECT_TRUE(pkt->stringValueIs(""));
  EXPECT_EQ(pkt->bytes(), 0u);
}

TEST(PktTest, DelSharedHeadDataMovesTheStartAndClampsAtTheEnd) {
  struct Case {
    size_t first;
    size_t second;
    bool secondOk;
    std::string rest;
  };
  // Ten bytes are stripped twice. Taking {4, 7}: 4 leaves 6, so 7 is too many, which returns false
  // and empties the packet. In the last case 2 + SIZE_MAX wraps round to 1, so a bounds check that
  // adds the two would wrongly accept it.
  const Case cases[] = {
      {0, 0, true, "0123456789"}, {3, 0, true, "3456789"}, {3, 7, true, ""},
      {10, 0, true, ""},          {4, 5, true, "9"},       {4, 7, false, ""},
      {10, 1, false, ""},         {0, 11, false, ""},      {2, SIZE_MAX, false, ""},
  };
  PktManager manager;
  for (const Case& c : cases) {
    Pkt::Ptr pkt = manager.newPkt();
    pkt->stringValueIs("0123456789");
    const uint8_t* end = pkt->firstByte() + pkt->bytes();
    EXPECT_TRUE(pkt->delSharedHeadData(c.first));
    EXPECT_EQ(pkt->delSharedHeadData(c.second), c.secondOk) << c.first << "+" << c.second;
    EXPECT_EQ(contentOf(*pkt), c.rest) << c.first << "+" << c.second;
    EXPECT_EQ(pkt->firstByte() + pkt->bytes(), end) << "the end never moves";
  }
}

TEST(PktTest, StrippedBytesStayReadable) {
  PktManager manager;
  Pkt::Ptr pkt = manager.newPkt();
  pkt->stringValueIs("headerpayload");
  // This raw pointer stays good after the strip because pkt still holds the buffer.
  const uint8_t* header = pkt->firstByte();
  pkt->delSharedHeadData(6);
  EXPECT_EQ(contentOf(*pkt), "payload");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(header), 6), "header");
}

TEST(PktTest, ContentBeyondThePacketSizeIsCut) {
  PktManager manager;
  manager.pktSizeIs(4);
  Pkt::Ptr small = manager.newPkt();
  EXPECT_EQ(small->capacity(), 4u);
  // False reports the cut, yet the first four bytes are stored; the exact fit below returns true.
  EXPECT_FALSE(small->stringValueIs("abcdef"));
  EXPECT_EQ(contentOf(*small), "abcd");
  EXPECT_TRUE(small->stringValueIs("wxyz"));
  EXPECT_EQ(contentOf(*small), "wxyz");

  // The size applies to packets made after the change only.
  manager.pktSizeIs(9500);
  EXPECT_EQ(small->capacity(), 4u);
  EXPECT_EQ(manager.newPkt()->capacity(), 9500u);
  EXPECT_THROW(manager.pktSizeIs(0), Zel::RangeException);
  // The refused size of 0 must leave the earlier one in force.
  EXPECT_EQ(manager.pktSize(), 9500u);
}

TEST(PktTest, GlobalManagerIsOneObjectAndPacketsAreCounted) {
  Mivo::PktManager::Ptr global = Mivo::globalPktManager();
  EXPECT_EQ(global, Mivo::globalPktManager());
  const uint32_t saved = global->pktSize();
  global->pktSizeIs(9500);
  EXPECT_EQ(Mivo::globalPktManager()->pktSize(), 9500u);

  Pkt::Ptr pkt = Mivo::globalPktManager()->newPkt();
  EXPECT_EQ(pkt->capacity(), 9500u);
  EXPECT_EQ(pkt->references(), 1);
  {
    // A pointer to const counts as a holder like any other, and gives its reference back at the
    // end of the block.
    Pkt::PtrConst other = pkt;
    EXPECT_EQ(pkt->references(), 2);
  }
  EXPECT_EQ(pkt->references(), 1);
  // Reached even after a failed check, since this test uses EXPECT throughout and no ASSERT.
  global->pktSizeIs(saved);
}

}  // namespace

/*
 * Checks a fake packet device as a reader on an activity loop sees it. The tests queue frames and
 * errors on the device, run the loop one pass at a time and watch the readable count, then take
 * entries out with rxPkt. They also cover paused notifications, a device that goes while an entry
 * is unread, and the factory for such devices.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "interface/EthDevPamManager.h"
#include "packet/Pkt.h"
#include "pamdevice/FakePam.h"
#include "pamdevice/PamDirection.h"
#include "zel/Trace.h"

namespace {

using Mivo::FakePam;
using Mivo::IntfId;

std::string bytesOf(const Zel::Ptr<Mivo::Pkt>& pkt) {
  return std::string(reinterpret_cast<const char*>(pkt->firstByte()), pkt->bytes());
}

struct FakePamTest : ::testing::Test {
  // Declared before the device, which is made with its address: members are destroyed in reverse
  // order, so the loop outlives the device.
  Zel::ActivityManager loop;
  Zel::Ptr<FakePam> device =
      FakePam::FakePamIs(IntfId("Ethernet1"), "et1", Mivo::ingressPamKind, &loop);

  // Did one loop pass find the device readable?
  bool readablePass() {
    const uint64_t before = device->readableCount();
    loop.runOnce(0);
    // Exactly one more, so a pass that notifies twice fails just as one that doesn't notify.
    return device->readableCount() == before + 1;
  }
};

TEST_F(FakePamTest, EntriesComeOutInOrderWhileTheLoopSeesThemWaiting) {
  Zel::TraceCapture capture;
  EXPECT_FALSE(readablePass());
  device->rxFrameAdd(std::string("\x01\x02\x03", 3));  // a runt
  device->rxErrorAdd(ENETDOWN);
  device->rxFrameAdd(std::string(14, '\xff'));
  // An empty frame is an entry too: it's read as a packet of zero bytes, not as null.
  device->rxFrameAdd("");

  EXPECT_TRUE(readablePass());
  EXPECT_TRUE(readablePass());  // level-triggered: again while unread
  EXPECT_EQ(bytesOf(device->rxPkt()), std::string("\x01\x02\x03", 3));
  EXPECT_TRUE(readablePass());
  // The error waits its turn behind the runt; reading it gives null and traces its text.
  EXPECT_EQ(device->rxPkt(), nullptr);
  EXPECT_TRUE(
      capture.contains(std::string("et1") + "\" of Ethernet1: " + std::strerror(ENETDOWN), 0))
      << capture.dump();
  EXPECT_TRUE(readablePass());
  EXPECT_EQ(bytesOf(device->rxPkt()), std::string(14, '\xff'));
  EXPECT_TRUE(readablePass());
  EXPECT_EQ(bytesOf(device->rxPkt()), "");

  EXPECT_FALSE(readablePass());
  EXPECT_EQ(device->rxPkt(), nullptr);  // nothing waiting
  // Frames of 3, 14 and 0 bytes make three; the read that found nothing counts as neither frame
  // nor error.
  EXPECT_EQ(device->rxFrames(), 3u);
  EXPECT_EQ(device->rxErrors(), 1u);
  EXPECT_EQ(device->rxPending(), 0u);
}

TEST_F(FakePamTest, PausedReadNotificationsHoldTheCountUntilResumed) {
  device->rxFrameAdd(std::string(60, 'a'));
  device->rxFd()->notifyOnReadableIs(false);
  EXPECT_FALSE(readablePass());
  device->rxFd()->notifyOnReadableIs(true);
  EXPECT_TRUE(readablePass());
}

TEST_F(FakePamTest, GoneDeviceLeavesTheLoop) {
  device->rxFrameAdd("x");
  EXPECT_EQ(loop.descriptorCount(), 1u);
  // Drops the fixture's reference with the frame still unread.
  device = nullptr;
  EXPECT_EQ(loop.descriptorCount(), 0u);
  loop.runOnce(0);
}

TEST(FakePamFactory, MakesAnEmptyFakeOfTheManagersKindPerInterface) {
  Interface::EthDevPamManager::Settings settings;
  settings.kind = Mivo::egressPamKind;
  const auto pam =
      Zel::ptr_cast<FakePam>(Mivo::fakePamFactory()(IntfId("Ethernet2"), "et2", settings));
  ASSERT_TRUE(pam);
  EXPECT_EQ(pam->intfId(), IntfId("Ethernet2"));
  EXPECT_EQ(pam->deviceName(), "et2");
  EXPECT_EQ(pam->kind(), Mivo::egressPamKind);
  EXPECT_EQ(pam->rxPkt(), nullptr);
}

}  // namespace

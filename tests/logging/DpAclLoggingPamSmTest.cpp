// The packet logger: one watcher per device of its collection, the
// direction from the device's kind, and the per-interface rate limit with
// its clock. Driven through the collection, fake devices and the activity
// loop, with the time set by hand.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "interface/EthDevPamCollection.h"
#include "logging/DpAclLoggingPamSm.h"
#include "pamdevice/FakePam.h"
#include "pamdevice/PamDirection.h"
#include "zel/ActivityManager.h"
#include "zel/Time.h"
#include "zel/Trace.h"
#include "zel/TypeRegistry.h"

namespace {

using Mivo::FakePam;
using Mivo::IntfId;
using Vantor::DpAclLoggingPamSm;

// A frame that decodes without any network view (EtherType 0x88b5).
const std::string kFrame =
    std::string("\x00\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x01\x88\xb5", 14) +
    std::string(46, 'x');

// The logger learns of a device through the collection alone: a test puts a fake device there,
// runs the activity loop by hand and then reads the counters of the watcher the logger made for
// it.
struct DpAclLoggingPamSmTest : ::testing::Test {
  // Declared first, so it is in place before the logger reads the time and outlives it. The first
  // tick is due at 1000.0 + 1.0 = 1001.0.
  Zel::TestTimeSource time{1000.0};
  Zel::Ptr<Interface::EthDevPamCollection> collection =
      Zel::make<Interface::EthDevPamCollection>("pamIngressCollection");
  Zel::Ptr<Acl::Config> config = Zel::make<Acl::Config>("config");
  Zel::Ptr<Acl::IntfConfig> intfConfig = Zel::make<Acl::IntfConfig>("all");
  Zel::Ptr<DpAclLoggingPamSm> logger;

  void SetUp() override {
    logger = DpAclLoggingPamSm::DpAclLoggingPamSmIs(collection, config, intfConfig);
  }
  // Lets the logger go while the clock, the collection and the configs it was built with still
  // exist.
  void TearDown() override { logger = nullptr; }

  // A second call for the same interface replaces the device in the collection. The returned
  // pointer is how a test queues frames and sees what is left unread.
  Zel::Ptr<FakePam> deviceIs(const char* intf, uint16_t kind = Mivo::ingressPamKind) {
    Zel::Ptr<FakePam> device = FakePam::FakePamIs(IntfId(intf), intf, kind);
    collection->intfPamIs(IntfId(intf), device);
    return device;
  }
  // The number of passes bounds how often a device can be read. Tests run more passes than they
  // expect reads, so a device that wrongly stayed readable would show up in the counts.
  static void passes(int count) {
    for (int i = 0; i < count; ++i) Zel::activityManager()->runOnce(0);
  }
  // Null once the interface has left the collection.
  Zel::Ptr<DpAclLoggingPamSm::ZelIntfPam> watcher(const char* intf) const {
    return logger->zelIntfPam(IntfId(intf));
  }
};

// Two passes before the deadline give no tick. At 1001.0 two passes give one tick, because the
// first of them already moves the deadline to 1002.0.
TEST_F(DpAclLoggingPamSmTest, EmptyLoggerIsInitializedAndTicksOncePerPeriod) {
  EXPECT_EQ(logger->intfPamSize(), 0u);
  EXPECT_TRUE(logger->initialized());
  EXPECT_FALSE(logger->netlinkFdEnabled());
  EXPECT_DOUBLE_EQ(logger->rateLimitTime(), 1001.0);
  Zel::TraceCapture capture;
  passes(2);
  EXPECT_EQ(capture.count("::handleRateLimitClock( )"), 0u);
  time.advance(1.0);
  passes(2);
  EXPECT_EQ(capture.count("::handleRateLimitClock( )", 9), 1u);
  EXPECT_DOUBLE_EQ(logger->rateLimitTime(), 1002.0);
}

// Kind 46 gives in, while 55 and 0 both give out.
TEST_F(DpAclLoggingPamSmTest, DirectionComesFromTheDeviceKind) {
  deviceIs("Ethernet1", 46);
  deviceIs("Ethernet2", 55);
  deviceIs("Ethernet3", 0);
  EXPECT_EQ(watcher("Ethernet1")->direction(), Acl::in());
  EXPECT_EQ(watcher("Ethernet2")->direction(), Acl::out());
  EXPECT_EQ(watcher("Ethernet3")->direction(), Acl::out());
  EXPECT_TRUE(watcher("Ethernet1")->initialized());
}

// With the default limit the first frame is decoded. The second is read, counted and dropped, and
// its device is paused, so 4 - 2 = 2 frames stay queued however many passes follow.
TEST_F(DpAclLoggingPamSmTest, SecondPacketOfAPeriodIsReadDroppedAndPausesTheDevice) {
  Zel::Ptr<FakePam> device = deviceIs("Ethernet1");
  for (int i = 0; i < 4; ++i) device->rxFrameAdd(kFrame);
  Zel::TraceCapture capture;
  passes(5);
  EXPECT_EQ(watcher("Ethernet1")->rxPkts(), 2u);
  EXPECT_EQ(watcher("Ethernet1")->rxPktsRateLimited(), 1u);
  EXPECT_EQ(device->rxPending(), 2u) << "a paused device is not read";
  EXPECT_EQ(capture.count("EtherType: 88b5", 9), 1u) << "one packet decoded";
  EXPECT_EQ(capture.count("Rate-limiting packet on interface Ethernet1", 4), 1u);

  // The tick restarts rxPkts, so the third frame is the first of its period and the count is 1,
  // not 3. rxPktsRateLimited is a running total and stays at 1.
  time.advance(1.0);
  passes(1);
  EXPECT_EQ(device->rxPending(), 1u) << "readable again after the tick";
  EXPECT_EQ(watcher("Ethernet1")->rxPkts(), 1u);
  EXPECT_EQ(watcher("Ethernet1")->rxPktsRateLimited(), 1u);
}

// With a limit of 0 the first packet read already exceeds it: it is dropped without being decoded
// and the device is paused, which leaves the second frame queued.
TEST_F(DpAclLoggingPamSmTest, RateLimitOfZeroDropsEveryPacketRead) {
  logger->rxRateLimitMaxIs(0);
  Zel::Ptr<FakePam> device = deviceIs("Ethernet1");
  device->rxFrameAdd(kFrame);
  device->rxFrameAdd(kFrame);
  Zel::TraceCapture capture;
  passes(3);
  EXPECT_EQ(watcher("Ethernet1")->rxPktsRateLimited(), 1u);
  EXPECT_EQ(device->rxPending(), 1u);
  EXPECT_EQ(capture.count("EtherType:"), 0u);
}

// A failed read leaves the device readable, so the two errors and then the frame are taken by
// successive reads. Had the errors counted as packets, the frame would have been over the limit.
TEST_F(DpAclLoggingPamSmTest, ReceiveFailureNeitherCountsNorRateLimits) {
  Zel::Ptr<FakePam> device = deviceIs("Ethernet1");
  device->rxErrorAdd(ENETDOWN);
  device->rxErrorAdd(ENETDOWN);
  device->rxFrameAdd(kFrame);
  Zel::TraceCapture capture;
  passes(4);
  EXPECT_EQ(capture.count("Error receiving packet on Ethernet1", 0), 2u);
  EXPECT_EQ(watcher("Ethernet1")->rxPkts(), 1u);
  EXPECT_EQ(watcher("Ethernet1")->rxPktsRateLimited(), 0u);
  EXPECT_EQ(capture.count("EtherType: 88b5"), 1u);
}

TEST_F(DpAclLoggingPamSmTest, ChangedDeviceKeepsItsWatcherAndRunsThePipelineOnce) {
  Zel::Ptr<FakePam> first = deviceIs("Ethernet1", 55);
  first->rxFrameAdd(kFrame);
  first->rxFrameAdd(kFrame);
  passes(3);
  const auto w = watcher("Ethernet1");
  ASSERT_EQ(w->rxPktsRateLimited(), 1u);

  // The frame is queued before the device enters the collection, and no pass runs afterwards, so
  // the read seen below happens inside intfPamIs. No tick came in between either: the count goes
  // on from 2 to 3 and the frame is dropped as rate-limited.
  Zel::Ptr<FakePam> second = FakePam::FakePamIs(IntfId("Ethernet1"), "et1b", 46);
  second->rxFrameAdd(kFrame);
  collection->intfPamIs(IntfId("Ethernet1"), second);
  EXPECT_EQ(watcher("Ethernet1"), w);
  EXPECT_EQ(second->rxPending(), 0u) << "read once at the change";
  EXPECT_EQ(w->rxPkts(), 3u);
  EXPECT_EQ(w->rxPktsRateLimited(), 2u);
  EXPECT_EQ(w->direction(), Acl::out()) << "the direction is learnt once";
}

// Unlike a changed device, a deleted interface loses its watcher and the counters with it. The new
// device has no frames queued, so zeros here mean a fresh watcher.
TEST_F(DpAclLoggingPamSmTest, InterfaceThatComesBackStartsFromZero) {
  Zel::Ptr<FakePam> device = deviceIs("Ethernet1");
  device->rxFrameAdd(kFrame);
  device->rxFrameAdd(kFrame);
  passes(3);
  ASSERT_EQ(watcher("Ethernet1")->rxPktsRateLimited(), 1u);
  collection->intfPamDel(IntfId("Ethernet1"));
  EXPECT_EQ(watcher("Ethernet1"), nullptr);
  deviceIs("Ethernet1");
  EXPECT_EQ(watcher("Ethernet1")->rxPkts(), 0u);
  EXPECT_EQ(watcher("Ethernet1")->rxPktsRateLimited(), 0u);
}

// The tick already armed stays at 1001.0. When it fires, the new period is used: 1001.0 + 5.0 =
// 1006.0.
TEST_F(DpAclLoggingPamSmTest, PeriodSetByNameTakesEffectAtTheNextArming) {
  Zel::typeRegistry().attrStrepIs(*logger, Zel::Name("rxRateLimitPeriod"), "5");
  EXPECT_EQ(Zel::typeRegistry().attrStrep(*logger, Zel::Name("rxRateLimitPeriod")), "5.0");
  EXPECT_DOUBLE_EQ(logger->rateLimitTime(), 1001.0);
  time.advance(1.0);
  passes(1);
  EXPECT_DOUBLE_EQ(logger->rateLimitTime(), 1006.0);
  Zel::typeRegistry().attrStrepIs(*logger, Zel::Name("rxRateLimitMax"), "3");
  EXPECT_EQ(logger->rxRateLimitMax(), 3u);
}

TEST_F(DpAclLoggingPamSmTest, PeriodOfZeroOrLessKeepsAFloorInsteadOfSpinning) {
  for (const char* period : {"0", "-2"}) {
    SCOPED_TRACE(period);
    Zel::typeRegistry().attrStrepIs(*logger, Zel::Name("rxRateLimitPeriod"), period);
    // Starts after the period is set, so the warning counted below comes from the tick that arms
    // the next deadline, not from the setter.
    Zel::TraceCapture capture;
    // Jumps to the deadline armed so far and stays there. Without the floor the next deadline
    // would not lie ahead of this time, and each of the 20 passes would tick again.
    time.timeIs(logger->rateLimitTime());
    passes(20);
    EXPECT_EQ(capture.count("::handleRateLimitClock( )"), 1u) << "one tick, not one per pass";
    EXPECT_EQ(capture.count("is too short", 0), 1u) << capture.dump();
    EXPECT_DOUBLE_EQ(logger->rateLimitTime(), time.time() + DpAclLoggingPamSm::kMinRateLimitPeriod);
  }
}

TEST_F(DpAclLoggingPamSmTest, GoneLoggerLeavesPausedDevicesAndStopsTicking) {
  Zel::Ptr<FakePam> device = deviceIs("Ethernet1");
  device->rxFrameAdd(kFrame);
  device->rxFrameAdd(kFrame);
  device->rxFrameAdd(kFrame);
  passes(3);
  // Compared as a difference, since the activity manager is shared and may hold other clocks.
  const size_t clocks = Zel::activityManager()->clockWatcherCount();
  logger = nullptr;
  EXPECT_EQ(Zel::activityManager()->clockWatcherCount(), clocks - 1);
  // Goes past the deadline of 1001.0. A tick left behind would make the paused device readable,
  // and its third frame would be taken.
  time.advance(2.0);
  passes(2);
  EXPECT_EQ(device->rxPending(), 1u) << "nothing reads the device any more";
}

}  // namespace

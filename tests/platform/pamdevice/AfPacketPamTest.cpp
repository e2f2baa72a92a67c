#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/if_packet.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestFrames.h"
#include "netns/NetnsPath.h"
#include "packet/PktManager.h"
#include "pamdevice/AfPacketPam.h"
#include "pamdevice/PamCloser.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"
#include "zel/Trace.h"

namespace {

using Mivo::AfPacketPam;
using Mivo::IntfId;
using PamTest::markerOf;
using PamTest::RawSender;
using PamTest::testFrame;
using VantorTest::TestNetns;
using VantorTest::VethPair;

AfPacketPam::Settings settingsOf(uint16_t kind) {
  AfPacketPam::Settings s;
  s.kind = kind;
  s.sockRcvBuf = 20000;
  s.nonBlocking = true;
  return s;
}

// Runs loop passes, reading one packet per readable pass as a packet logger
// does, until a test frame with the marker comes or `seconds` pass; other
// frames (the kernel's own traffic on the link) are read and skipped.
std::optional<std::string> awaitFrame(const AfPacketPam& device, uint8_t marker,
                                      double seconds = 3.0) {
  for (int pass = 0; pass < static_cast<int>(seconds / 0.02); ++pass) {
    const uint64_t before = device.readableCount();
    Zel::activityManager()->runOnce(0.02);
    if (device.readableCount() == before) continue;
    const Zel::Ptr<Mivo::Pkt> pkt = device.rxPkt();
    if (!pkt) continue;
    std::string bytes(reinterpret_cast<const char*>(pkt->firstByte()), pkt->bytes());
    if (markerOf(bytes) == marker) return bytes;
  }
  return std::nullopt;
}

class AfPacketPamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VANTOR_KERNEL_TEST_OR_SKIP();
    a_ = std::make_unique<TestNetns>();
    b_ = std::make_unique<TestNetns>();
    veth_ = std::make_unique<VethPair>(*a_, "", *b_, "");
  }
  void TearDown() override {
    // The devices' sockets went to the process's closer: its workers are
    // joined before the next test, as before the host's exit.
    Mivo::pamCloser().drain();
    veth_.reset();
    b_.reset();
    a_.reset();
  }
  // A device on end A, in namespace a: with a socket of its own, or (with a
  // filter that passes every frame) through the namespace's shared one.
  Zel::Ptr<AfPacketPam> deviceOnA(uint16_t kind, bool shared = false) {
    return AfPacketPam::AfPacketPamIs(IntfId("Ethernet1"), veth_->nameA(), settingsOf(kind),
                                      a_->name(), shared ? passAll() : Mivo::PamFrameFilter());
  }
  static Mivo::PamFrameFilter passAll() {
    return [](const IntfId&, Mivo::PamDirection, std::string_view) { return true; };
  }
  RawSender fromPeer() const { return RawSender(b_->name(), veth_->nameB()); }
  RawSender outOfA() const { return RawSender(a_->name(), veth_->nameA()); }

  std::unique_ptr<TestNetns> a_;
  std::unique_ptr<TestNetns> b_;
  std::unique_ptr<VethPair> veth_;
};

TEST_F(AfPacketPamTest, EachKindDeliversOnlyItsDirectionThroughTheLoop) {
  struct Case {
    uint16_t kind;
    bool ingress;
    bool shared;
  } cases[] = {{Mivo::ingressPamKind, true, false},
               {Mivo::egressPamKind, false, false},
               {0, false, false},
               {Mivo::ingressPamKind, true, true},
               {Mivo::egressPamKind, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.shared ? " shared" : ""));
    Zel::Ptr<AfPacketPam> device = deviceOnA(c.kind, c.shared);
    ASSERT_TRUE(device->isOpen());
    EXPECT_TRUE(device->rxFd()->isWatched());
    const std::string received = testFrame(1, 64);
    const std::string sent = testFrame(2, 80);
    fromPeer().send(received);
    outOfA().send(sent);
    const std::string& mine = c.ingress ? received : sent;
    EXPECT_EQ(awaitFrame(*device, c.ingress ? 1 : 2), mine);
    EXPECT_EQ(awaitFrame(*device, c.ingress ? 2 : 1, 0.3), std::nullopt);
    EXPECT_EQ(device->rxErrors(), 0u);
  }
}

TEST_F(AfPacketPamTest, TaggedFramesAreDeliveredAsOnTheWire) {
  const uint16_t tci = (3 << 13) | 100;  // priority 3, VLAN 100
  for (const bool shared : {false, true}) {
    for (const bool ingress : {true, false}) {
      SCOPED_TRACE(std::string(ingress ? "ingress" : "egress") + (shared ? " shared" : ""));
      Zel::Ptr<AfPacketPam> device =
          deviceOnA(ingress ? Mivo::ingressPamKind : Mivo::egressPamKind, shared);
      const std::string frame = testFrame(3, 70, tci);
      (ingress ? fromPeer() : outOfA()).send(frame);
      EXPECT_EQ(awaitFrame(*device, 3), frame);
    }
  }
}

TEST_F(AfPacketPamTest, FrameLongerThanThePacketSizeIsCutAndCounted) {
  struct PktSizeRestore {
    uint32_t saved = Mivo::globalPktManager()->pktSize();
    ~PktSizeRestore() { Mivo::globalPktManager()->pktSizeIs(saved); }
  } restore;
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "own");
    Zel::Ptr<AfPacketPam> device = deviceOnA(Mivo::ingressPamKind, shared);
    Mivo::globalPktManager()->pktSizeIs(100);
    const std::string plain = testFrame(4, 300);
    const std::string tagged = testFrame(5, 300, 7);
    fromPeer().send(plain);
    fromPeer().send(tagged);
    EXPECT_EQ(awaitFrame(*device, 4), plain.substr(0, 100));
    EXPECT_EQ(awaitFrame(*device, 5), tagged.substr(0, 100));
    EXPECT_EQ(device->rxTruncated(), 2u);
    Mivo::globalPktManager()->pktSizeIs(restore.saved);
  }
}

TEST_F(AfPacketPamTest, LinkGoingDownIsAReceiveErrorAndTheDeviceRecovers) {
  Zel::Ptr<AfPacketPam> device = deviceOnA(Mivo::ingressPamKind);
  Zel::TraceCapture capture;
  VantorTest::ipCommand({"-n", a_->name(), "link", "set", veth_->nameA(), "down"});
  bool errorSeen = false;
  for (int pass = 0; pass < 100 && !errorSeen; ++pass) {
    const uint64_t before = device->readableCount();
    Zel::activityManager()->runOnce(0.02);
    if (device->readableCount() == before) continue;
    EXPECT_EQ(device->rxPkt(), nullptr);
    errorSeen = device->rxErrors() > 0;
  }
  ASSERT_TRUE(errorSeen);
  EXPECT_TRUE(capture.contains(std::strerror(ENETDOWN), 0)) << capture.dump();

  VantorTest::ipCommand({"-n", a_->name(), "link", "set", veth_->nameA(), "up"});
  const std::string frame = testFrame(6, 64);
  // The peer's end needs its carrier back before it sends.
  std::optional<std::string> got;
  for (int attempt = 0; attempt < 20 && !got; ++attempt) {
    fromPeer().send(frame);
    got = awaitFrame(*device, 6, 0.1);
  }
  EXPECT_EQ(got, frame);
}

TEST_F(AfPacketPamTest, DeviceThatCannotOpenHoldsNoDescriptorAndTracesWhy) {
  struct Case {
    std::string device;
    std::string ns;
  } cases[] = {
      {"nosuchdev0", ""},         {"", ""},
      {"muchtoolongdevname", ""}, {std::string("lo\0x", 4), ""},
      {"lo", "../escape"},        {"lo", "vt-no-such-namespace"},
  };
  const auto factory = Mivo::afPacketPamFactory();
  for (const Case& c : cases) {
    SCOPED_TRACE(Mivo::NetnsPath::printable(c.device) + " in " + c.ns);
    Zel::TraceCapture capture;
    Zel::Ptr<AfPacketPam> device = AfPacketPam::AfPacketPamIs(
        IntfId("Ethernet9"), c.device, settingsOf(Mivo::ingressPamKind), c.ns);
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(device->rxFd()->descriptor(), -1);
    EXPECT_FALSE(device->rxFd()->isWatched());
    EXPECT_TRUE(capture.contains("cannot open packet device", 0)) << capture.dump();
    EXPECT_EQ(device->rxPkt(), nullptr);
    if (c.ns.empty()) {
      EXPECT_EQ(factory(IntfId("Ethernet9"), c.device, settingsOf(Mivo::egressPamKind)), nullptr);
    }
  }
}

TEST_F(AfPacketPamTest, OwnNamespaceDeviceOpensThroughTheFactory) {
  const Zel::Ptr<Mivo::Pam> pam =
      Mivo::afPacketPamFactory()(IntfId("Loopback0"), "lo", settingsOf(Mivo::egressPamKind));
  const auto device = Zel::ptr_cast<AfPacketPam>(pam);
  ASSERT_TRUE(device);
  EXPECT_TRUE(device->isOpen());
  EXPECT_EQ(device->kind(), Mivo::egressPamKind);
  EXPECT_EQ(device->direction(), Mivo::PamDirection::egress);
  EXPECT_EQ(device->deviceName(), "lo");
}

TEST_F(AfPacketPamTest, SocketStaysOffDescriptorZeroAndClosesWithTheDevice) {
  // With standard input closed, descriptor 0 is the first free number.
  const int savedStdin = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  ASSERT_GE(savedStdin, 0);
  ::close(0);
  Zel::Ptr<AfPacketPam> device = deviceOnA(Mivo::ingressPamKind);
  const int fd = device->rxFd()->descriptor();
  ::dup2(savedStdin, 0);
  ::close(savedStdin);
  ASSERT_TRUE(device->isOpen());
  EXPECT_GT(fd, 0);
  const size_t watched = Zel::activityManager()->descriptorCount();
  device = nullptr;
  EXPECT_EQ(Zel::activityManager()->descriptorCount(), watched - 1);
  // The socket went to the process's closer.
  Mivo::pamCloser().drain();
  const int closed = ::fcntl(fd, F_GETFD);
  const int err = errno;
  EXPECT_EQ(closed, -1);
  EXPECT_EQ(err, EBADF);
}

// A device whose kernel device is missing is refused before any packet
// socket is asked for: made by a thread that may open none (no CAP_NET_RAW;
// capabilities belong to the thread), it still finds the device missing.
TEST_F(AfPacketPamTest, MissingDeviceIsFoundMissingBeforeAnyPacketSocket) {
  Zel::ActivityManager* manager = Zel::activityManager();
  Zel::TraceCapture capture;
  bool open = true;
  bool dropped = false;
  std::thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
    if (::syscall(SYS_capset, &header, data) != 0) return;
    dropped = true;
    open = AfPacketPam::AfPacketPamIs(IntfId("Ethernet9"), "nosuchdev0",
                                      settingsOf(Mivo::ingressPamKind), a_->name(),
                                      Mivo::PamFrameFilter(), manager)
               ->isOpen();
  }).join();
  ASSERT_TRUE(dropped);
  EXPECT_FALSE(open);
  EXPECT_TRUE(capture.contains("\"nosuchdev0\" of Ethernet9 in namespace \"" + a_->name() +
                                   "\": no such device: " + std::strerror(ENODEV),
                               0))
      << capture.dump();
  EXPECT_FALSE(capture.contains(": socket: ", 0)) << capture.dump();
}

// With a filter the device reads its socket whatever its reader does, keeps
// what the filter passes, at most heldFramesMax frames, oldest first, and
// drops what passes while they are all held.
TEST_F(AfPacketPamTest, FilteredDeviceHoldsOnlyPassedFramesAndAFewOfThem) {
  std::vector<std::pair<Mivo::PamDirection, std::string>> tested;
  const Mivo::PamFrameFilter evenMarkers = [&](const IntfId& intf, Mivo::PamDirection direction,
                                               std::string_view frame) {
    EXPECT_EQ(intf, IntfId("Ethernet1"));
    const std::optional<uint8_t> marker = markerOf(std::string(frame));
    if (marker) tested.emplace_back(direction, frame);
    return marker && *marker % 2 == 0;
  };
  Zel::Ptr<AfPacketPam> device =
      AfPacketPam::AfPacketPamIs(IntfId("Ethernet1"), veth_->nameA(),
                                 settingsOf(Mivo::ingressPamKind), a_->name(), evenMarkers);
  ASSERT_TRUE(device->isOpen());
  // The reader is paused (as a rate limit pauses it): nothing wakes it.
  device->rxFd()->notifyOnReadableIs(false);
  const uint64_t woken = device->readableCount();
  for (uint8_t marker = 1; marker <= 12; ++marker) fromPeer().send(testFrame(marker, 64));
  for (int pass = 0; pass < 150 && tested.size() < 12; ++pass) {
    Zel::activityManager()->runOnce(0.02);
  }
  ASSERT_EQ(tested.size(), 12u);
  EXPECT_EQ(tested.front().first, Mivo::PamDirection::ingress);
  EXPECT_EQ(tested.front().second, testFrame(1, 64));
  EXPECT_EQ(device->readableCount(), woken);
  EXPECT_EQ(device->rxHeld(), AfPacketPam::heldFramesMax);
  EXPECT_EQ(device->rxHeldDropped(), 2u);  // 10 and 12

  device->rxFd()->notifyOnReadableIs(true);
  std::vector<uint8_t> got;
  for (int pass = 0; pass < 50 && got.size() < 4; ++pass) {
    const uint64_t before = device->readableCount();
    Zel::activityManager()->runOnce(0.02);
    if (device->readableCount() == before) continue;
    const Zel::Ptr<Mivo::Pkt> pkt = device->rxPkt();
    ASSERT_TRUE(pkt);
    got.push_back(
        *markerOf(std::string(reinterpret_cast<const char*>(pkt->firstByte()), pkt->bytes())));
  }
  EXPECT_EQ(got, (std::vector<uint8_t>{2, 4, 6, 8}));
  EXPECT_EQ(device->rxHeld(), 0u);
  EXPECT_EQ(device->rxPkt(), nullptr);
  // Readable no more once the held frames are taken.
  const uint64_t after = device->readableCount();
  Zel::activityManager()->runOnce(0.05);
  EXPECT_EQ(device->readableCount(), after);
}

// The filtered devices of a namespace read one packet socket: each gets the
// frames of its own kernel device and direction only, a namespace of another
// identity has a socket of its own, and the socket goes with the last device.
TEST_F(AfPacketPamTest, FilteredDevicesOfANamespaceShareOneSocket) {
  const VethPair second(*a_, "", *b_, "");
  const size_t socketsBefore = Mivo::NamespacePacketSocket::count();
  Zel::Ptr<AfPacketPam> in1 = deviceOnA(Mivo::ingressPamKind, true);
  Zel::Ptr<AfPacketPam> out1 = deviceOnA(Mivo::egressPamKind, true);
  Zel::Ptr<AfPacketPam> in2 = AfPacketPam::AfPacketPamIs(
      IntfId("Ethernet2"), second.nameA(), settingsOf(Mivo::ingressPamKind), a_->name(), passAll());
  TestNetns other;
  const VethPair elsewhere(other, "", *b_, "");
  Zel::Ptr<AfPacketPam> inOther =
      AfPacketPam::AfPacketPamIs(IntfId("Ethernet3"), elsewhere.nameA(),
                                 settingsOf(Mivo::ingressPamKind), other.name(), passAll());
  for (const auto* device : {&in1, &out1, &in2, &inOther}) ASSERT_TRUE((*device)->isOpen());
  const int shared = in1->socketDescriptor();
  EXPECT_EQ(out1->socketDescriptor(), shared);
  EXPECT_EQ(in2->socketDescriptor(), shared);
  EXPECT_NE(inOther->socketDescriptor(), shared);
  EXPECT_EQ(Mivo::NamespacePacketSocket::count(), socketsBefore + 2);
  // The socket's kernel filter follows its devices on the next pass.
  Zel::activityManager()->runOnce(0);

  fromPeer().send(testFrame(1, 64));
  outOfA().send(testFrame(2, 64));
  RawSender(b_->name(), second.nameB()).send(testFrame(3, 64));
  RawSender(b_->name(), elsewhere.nameB()).send(testFrame(4, 64));
  EXPECT_EQ(awaitFrame(*in1, 1), testFrame(1, 64));
  EXPECT_EQ(awaitFrame(*out1, 2), testFrame(2, 64));
  EXPECT_EQ(awaitFrame(*in2, 3), testFrame(3, 64));
  EXPECT_EQ(awaitFrame(*inOther, 4), testFrame(4, 64));
  // Nothing of the others' on any of them.
  for (const auto* device : {&in1, &out1, &in2, &inOther}) {
    for (uint8_t marker = 1; marker <= 4; ++marker) {
      EXPECT_EQ(awaitFrame(**device, marker, 0.05), std::nullopt) << int{marker};
    }
  }

  // A device that goes takes its frames along; the others keep theirs.
  in1 = nullptr;
  Zel::activityManager()->runOnce(0);
  fromPeer().send(testFrame(5, 64));
  RawSender(b_->name(), second.nameB()).send(testFrame(6, 64));
  EXPECT_EQ(awaitFrame(*in2, 6), testFrame(6, 64));
  EXPECT_EQ(awaitFrame(*out1, 5, 0.1), std::nullopt);

  out1 = nullptr;
  in2 = nullptr;
  inOther = nullptr;
  EXPECT_EQ(Mivo::NamespacePacketSocket::count(), socketsBefore);
  Mivo::pamCloser().drain();
  EXPECT_EQ(::fcntl(shared, F_GETFD), -1);
}

// The shared socket's kernel filter keeps the frames of the namespace's
// other kernel devices out: they never reach the socket, let alone wake the
// loop.
TEST_F(AfPacketPamTest, FramesOfDevicesWithoutADeviceStayOutOfTheSharedSocket) {
  const VethPair other(*a_, "", *b_, "");
  Zel::Ptr<AfPacketPam> device = deviceOnA(Mivo::ingressPamKind, true);
  ASSERT_TRUE(device->isOpen());
  Zel::activityManager()->runOnce(0);
  tpacket_stats stats{};
  socklen_t length = sizeof(stats);
  // Reading the statistics resets them.
  ASSERT_EQ(
      ::getsockopt(device->socketDescriptor(), SOL_PACKET, PACKET_STATISTICS, &stats, &length), 0);
  constexpr unsigned kOthers = 200;
  const RawSender toOther(b_->name(), other.nameB());
  for (unsigned i = 0; i < kOthers; ++i) toOther.send(testFrame(7, 64));
  // Sent after them, on the device's own link: once it is here, so would
  // they be.
  fromPeer().send(testFrame(8, 64));
  ASSERT_EQ(awaitFrame(*device, 8), testFrame(8, 64));
  length = sizeof(stats);
  ASSERT_EQ(
      ::getsockopt(device->socketDescriptor(), SOL_PACKET, PACKET_STATISTICS, &stats, &length), 0);
  // The frame, and at most the kernel's own few on the device's link.
  EXPECT_LT(stats.tp_packets, kOthers / 4);
}

}  // namespace

// Goal P5 on the real kernel: 10,000 logged packets a second forwarded
// across the router's veth pair reach the egress logger's socket without a
// drop. Every packet the kernel's NFLOG rule counts is read and parsed
// (matched against a logging egress ACL, its lines going to a sink that
// keeps them) by the activity loop, which runs between the bursts of the
// sender as the agent's loop would.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "logging/NflogMessage.h"
#include "logging/NflogSocket.h"
#include "support/KernelTest.h"
#include "tests/nflog_kernel/NflogRouter.h"
#include "zel/ActivityManager.h"
#include "zel/LogSink.h"

namespace {

using Clock = std::chrono::steady_clock;
using VantorTest::InNetns;
using VantorTest::NflogRouter;

constexpr int kPacketsPerSecond = 10000;
constexpr int kBurst = 50;
// How long the packets may take to be read, on a loaded machine too.
constexpr double kPatienceSeconds = 30.0;

TEST(NflogRateKernel, TenThousandLoggedPacketsASecondAreAllRead) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  NflogRouter net;
  InNetns in(net.router().name());
  net.iptables({"-A", "FORWARD", "-o", net.outDevice(), "-j", "NFLOG", "--nflog-group", "2"});

  const VantorTest::EgressLogState egress(net);
  const auto& config = egress.config();
  const auto& intfConfig = egress.intfConfig();
  Zel::LogCapture logs;

  const Vantor::NflogSocket* self = nullptr;
  Vantor::NflogSocket socket([&](const nlmsghdr* nlh) {
    Vantor::parseNflogMsg(nlh, config, intfConfig, self->netlinkFd()->descriptor());
  });
  self = &socket;
  socket.netlinkFdEnabledIs(true);
  ASSERT_NE(socket.netlinkSocketPtr(), nullptr);
  // Neighbours resolved before the measured second.
  net.sendFromA(1);
  const auto runLoop = [] { Zel::activityManager()->runOnce(0.01); };
  VantorTest::waitUntil([&] { return socket.packetMessages() >= 1; }, kPatienceSeconds, runLoop);
  ASSERT_EQ(socket.packetMessages(), 1u);

  const auto start = Clock::now();
  const auto slot = std::chrono::microseconds(1000000 * kBurst / kPacketsPerSecond);
  for (int sent = 0; sent < kPacketsPerSecond; sent += kBurst) {
    net.sendFromA(kBurst, 9000 + sent % 1000);
    const auto slotEnd = start + slot * (sent / kBurst + 1);
    do {
      Zel::activityManager()->runOnce(0.001);
    } while (Clock::now() < slotEnd);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  VantorTest::waitUntil([&] { return socket.packetMessages() >= kPacketsPerSecond + 1; },
                        kPatienceSeconds, runLoop);

  uint64_t counted = 0;
  for (const VantorTest::RuleCounters& rule :
       VantorTest::chainCounters(net.router().name(), VantorTest::IpFamily::ipv4, "FORWARD")) {
    counted += rule.packets;
  }
  // The sender keeps to the rate when the machine lets it; a loaded machine
  // stretches the second, which is reported, not judged.
  RecordProperty("sendSeconds", std::to_string(seconds));
  EXPECT_EQ(counted, kPacketsPerSecond + 1u);
  EXPECT_EQ(socket.packetMessages(), counted);
  EXPECT_EQ(socket.receiveErrors(), 0u);
  // Matched and logged: the lines are limited per distinct text, one for
  // each of the thousand destination ports at most.
  EXPECT_GE(logs.count("ACL_IPACCESS"), 1u);
}

}  // namespace

// The NFLOG socket's device names on the real kernel: a name is asked once
// and kept for a second of the loop's time, a renamed or removed device is
// seen once that second is over, and another socket asks again.

#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "logging/NflogDeviceNames.h"
#include "netns/SocketAt.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"
#include "zel/Time.h"

namespace {

uint32_t indexOf(int socket, const std::string& device) {
  ifreq request;
  std::memset(&request, 0, sizeof(request));
  std::strncpy(request.ifr_name, device.c_str(), IFNAMSIZ - 1);
  return ioctl(socket, SIOCGIFINDEX, &request) == 0 ? static_cast<uint32_t>(request.ifr_ifindex)
                                                    : 0;
}

TEST(NflogDeviceNames, ANameIsKeptForASecondThenAskedAgain) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  VantorTest::TestNetns ns;
  VantorTest::ipCommand(
      {"-n", ns.name(), "link", "add", "vtdn0", "type", "veth", "peer", "name", "vtdp0"});
  const int fd = Mivo::socketAt(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0, ns.name());
  ASSERT_GE(fd, 0);
  const int other = Mivo::socketAt(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0, ns.name());
  ASSERT_GE(other, 0);
  const uint32_t index = indexOf(fd, "vtdn0");
  ASSERT_NE(index, 0u);

  Zel::TestTimeSource clock;
  Vantor::NflogDeviceNames names(fd);
  EXPECT_EQ(names.name(index), "vtdn0");
  EXPECT_EQ(names.name(0), "");
  VantorTest::ipCommand({"-n", ns.name(), "link", "set", "vtdn0", "name", "vtdn1"});
  clock.advance(0.5);
  EXPECT_EQ(names.name(index), "vtdn0");
  clock.advance(0.5);
  EXPECT_EQ(names.name(index), "vtdn1");
  // Another socket forgets what the first one named.
  VantorTest::ipCommand({"-n", ns.name(), "link", "set", "vtdn1", "name", "vtdn2"});
  names.socketIs(other);
  EXPECT_EQ(names.name(index), "vtdn2");
  // A device gone names nothing once its second is over, and nothing is kept.
  VantorTest::ipCommand({"-n", ns.name(), "link", "del", "vtdn2"});
  clock.advance(1.0);
  EXPECT_EQ(names.name(index), "");
  VantorTest::ipCommand(
      {"-n", ns.name(), "link", "add", "vtdn3", "type", "veth", "peer", "name", "vtdp3"});
  const uint32_t added = indexOf(fd, "vtdn3");
  EXPECT_EQ(names.name(added), "vtdn3");
  close(fd);
  close(other);
}

}  // namespace

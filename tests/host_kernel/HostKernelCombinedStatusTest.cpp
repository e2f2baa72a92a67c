// Control-plane counters moved by real traffic reach the combined status:
// the lab switch runs for real with its VRF red in a test namespace,
// datagrams from a peer namespace hit red's control-plane ACL cp-web, and
// the counter poller's increases show in "acl/status/all".

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

#include "HostKernelFiles.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace VantorTest {
namespace {

using nlohmann::json;

// Sends `count` empty datagrams from inside the namespace to the address's
// port. A thread of its own enters the namespace, so the test's stays put.
void sendUdpFrom(const TestNetns& ns, const char* address, int port, int count) {
  std::string failure;
  std::thread sender([&] {
    const int nsFd = ::open(("/var/run/netns/" + ns.name()).c_str(), O_RDONLY | O_CLOEXEC);
    if (nsFd < 0 || ::setns(nsFd, CLONE_NEWNET) != 0) {
      failure = std::string("cannot enter the namespace: ") + std::strerror(errno);
      if (nsFd >= 0) ::close(nsFd);
      return;
    }
    ::close(nsFd);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      failure = std::string("socket: ") + std::strerror(errno);
      return;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address, &to.sin_addr);
    for (int i = 0; i < count && failure.empty(); ++i) {
      if (::sendto(fd, "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        failure = std::string("sendto: ") + std::strerror(errno);
      }
    }
    ::close(fd);
  });
  sender.join();
  if (!failure.empty()) throw std::runtime_error(failure);
}

// The packet count of a rule of an ACL in the combined status, -1 without.
long long combinedCount(const json& status, const char* acl, const char* rule) {
  const json* all = status.contains("acl/status/all") ? &status["acl/status/all"] : nullptr;
  if (!all || !all->contains("status")) return -1;
  const json& acls = (*all)["status"]["ip"]["acl"];
  if (!acls.contains(acl) || !acls[acl]["ruleStatus"].contains(rule)) return -1;
  return acls[acl]["ruleStatus"][rule]["packetCount"].get<long long>();
}

TEST(HostKernelCombinedStatus, ControlPlaneCountersFromRealTrafficReachTheCombinedStatus) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  TestNetns agentNs;
  TestNetns redNs;
  TestNetns peerNs;
  VethPair link(redNs, "10.99.0.1/24", peerNs, "10.99.0.2/24");
  TempDir dir;
  const std::string state = labWithRedIn(dir, redNs.name());
  BackgroundHostIn host(agentNs.name(), {"--state", state, "--status-out", dir.file("status.json")},
                        {"VANTOR_TRACE=Acl/0", "VANTOR_TRACE_FILE=" + dir.file("trace")}, dir);
  // The host takes signals once its start-up is over.
  for (int i = 0; i < 200 && slurp(dir.file("trace")).find("doMountsComplete") == std::string::npos;
       ++i) {
    usleep(50 * 1000);
  }
  for (int i = 0; i < 200 && slurp(dir.file("trace")).find(")--") == std::string::npos; ++i) {
    usleep(50 * 1000);
  }
  usleep(200 * 1000);

  auto statusNow = [&] {
    ::unlink(dir.file("status.json").c_str());
    kill(host.pid(), SIGUSR1);
    for (int i = 0; i < 40; ++i) {
      usleep(50 * 1000);
      json read = json::parse(slurp(dir.file("status.json")), nullptr, false);
      if (!read.is_discarded()) return read;
    }
    return json();
  };
  // cp-web's last rule denies everything else: where a datagram to red ends.
  // The combined status holds the rule once its count has moved.
  json first;
  for (int i = 0; i < 20 && first.is_null(); ++i) first = statusNow();
  ASSERT_TRUE(first.contains("acl/status/all")) << host.errors();
  const long long before = std::max(0LL, combinedCount(first, "cp-web", "30"));

  constexpr int kDatagrams = 7;
  sendUdpFrom(peerNs, "10.99.0.1", 4000, kDatagrams);
  // The poller reads red's counters every 10 seconds.
  long long after = before;
  for (int i = 0; i < 40 && after < before + kDatagrams; ++i) {
    usleep(250 * 1000);
    after = combinedCount(statusNow(), "cp-web", "30");
  }
  EXPECT_EQ(after, before + kDatagrams) << host.errors();
  EXPECT_EQ(host.stop(SIGTERM), 0) << host.errors();
}

}  // namespace
}  // namespace VantorTest

/*
 * Runs the restore tool inside a test's namespace to fill its filter table, then sends datagrams
 * from a socket made in that same namespace, so they meet those rules. The functions share only
 * the namespace and the family. Load the chain first: a rule counts only packets that arrive once
 * it is in place.
 */
#include "tests/controlplane_kernel/LoopbackTraffic.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "netns/SocketAt.h"

namespace VantorTest {

void loadCountedChain(const TestNetns& ns, IpFamily family) {
  const bool v4 = family == IpFamily::ipv4;
  const std::string chain = kCountedChain;
  // Without --noflush the restore replaces the whole filter table, so loading again restarts the
  // counts at zero. UDP to port 53 matches no rule of the chain, returns to INPUT and is accepted
  // by its policy.
  const std::string text = std::string("*filter\n:INPUT ACCEPT [0:0]\n:FORWARD DROP [0:0]\n") +
                           ":OUTPUT ACCEPT [0:0]\n:" + chain + " - [0:0]\n" + "-A INPUT -i lo -j " +
                           chain + "\n" + "-A " + chain + " -p " + (v4 ? "icmp" : "ipv6-icmp") +
                           " -j ACCEPT\n" + "-A " + chain + " -p udp --dport 9 -j ACCEPT\n" +
                           "-A " + chain + " -p udp --dport 7 -j ACCEPT\n" + "-A " + chain +
                           " -p tcp -j ACCEPT\nCOMMIT\n";
  const RunResult r = runIn(
      ns.name(), {systemTool(v4 ? "iptables-legacy-restore" : "ip6tables-legacy-restore")}, text);
  if (r.exitStatus != 0) throw std::runtime_error("restore failed: " + r.err);
}

void sendUdp(const TestNetns& ns, IpFamily family, int port, int count) {
  const bool v4 = family == IpFamily::ipv4;
  const int fd = Mivo::socketAt(v4 ? AF_INET : AF_INET6, SOCK_DGRAM, 0, ns.name());
  if (fd < 0) throw std::runtime_error("no datagram socket in the namespace");
  sockaddr_storage to{};
  socklen_t len = 0;
  if (v4) {
    auto* a = reinterpret_cast<sockaddr_in*>(&to);
    a->sin_family = AF_INET;
    // The cast keeps the low 16 bits: 65545 would become port 9.
    a->sin_port = htons(static_cast<uint16_t>(port));
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof(*a);
  } else {
    auto* a = reinterpret_cast<sockaddr_in6*>(&to);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<uint16_t>(port));
    a->sin6_addr = in6addr_loopback;
    len = sizeof(*a);
  }
  // An empty payload makes sendto return 0 on success. A count of zero or less sends nothing.
  for (int i = 0; i < count; ++i) {
    // Nobody listens: each datagram still passes INPUT once. The error
    // reports it draws may fail later sends on a connected socket; this one
    // is not connected.
    if (::sendto(fd, "", 0, 0, reinterpret_cast<const sockaddr*>(&to), len) != 0) {
      ::close(fd);
      throw std::runtime_error(std::string("sendto: ") + std::strerror(errno));
    }
  }
  ::close(fd);
}

}  // namespace VantorTest

// The software matcher and the kernel agree: every case of the shared table
// that one kernel rule can express is loaded as an egress data-plane ACL of
// one rule through the programmer into a router namespace, the case's packet
// is sent to the router across a veth pair and forwarded out of the bound
// interface, and the rule's kernel counter must have counted it exactly when
// the software matcher says the rule matches.

#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "netns/SocketAt.h"
#include "netns/UniqueFd.h"
#include "simulator/AclSimulator.h"
#include "support/IptablesFixture.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"
#include "tests/simulator/SimulatorCases.h"

namespace VantorTest::Simulator {
namespace {

constexpr const char* kVrf = "red";
constexpr const char* kAcl = "sim";

void sysctlIn(const std::string& ns, const std::string& key, const std::string& value) {
  const RunResult r = runIn(ns, {systemTool("tee"), "/proc/sys/" + key}, value + "\n");
  if (r.exitStatus != 0) throw std::runtime_error("setting " + key + ": " + r.err);
}

int ifIndexOf(int fd, const std::string& device, uint8_t* mac = nullptr) {
  ifreq req{};
  std::strncpy(req.ifr_name, device.c_str(), IFNAMSIZ - 1);
  if (::ioctl(fd, SIOCGIFINDEX, &req) != 0) {
    throw std::runtime_error("device " + device + ": " + std::strerror(errno));
  }
  const int index = req.ifr_ifindex;
  if (mac != nullptr) {
    if (::ioctl(fd, SIOCGIFHWADDR, &req) != 0) {
      throw std::runtime_error("address of " + device + ": " + std::strerror(errno));
    }
    std::memcpy(mac, req.ifr_hwaddr.sa_data, 6);
  }
  return index;
}

// A sender namespace linked to a router namespace (the VRF's), which
// forwards every IPv4 and IPv6 packet out of a second link, to a sink
// namespace, whose device is bound to the egress ACL; reverse-path
// filtering is off, so any source passes.
class Router {
 public:
  explicit Router(Acl::AclType type)
      : fx_(IptablesFixture::kernel(type)),
        link_(sender_, "", router_, ""),
        out_(router_, "", sink_, "") {
    const std::string& ns = router_.name();
    ipCommand({"-n", ns, "-4", "route", "add", "default", "dev", out_.nameA()});
    ipCommand({"-n", ns, "-6", "route", "add", "default", "dev", out_.nameA()});
    sysctlIn(ns, "net/ipv4/ip_forward", "1");
    sysctlIn(ns, "net/ipv6/conf/all/forwarding", "1");
    for (const std::string& dev : {std::string("all"), link_.nameB()}) {
      sysctlIn(ns, "net/ipv4/conf/" + dev + "/rp_filter", "0");
    }
    Mivo::UniqueFd probe(Mivo::socketAt(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0, ns));
    if (!probe.valid()) throw std::runtime_error("router socket");
    ifIndexOf(probe.get(), link_.nameB(), routerMac_);
    senderFd_.reset(Mivo::socketAt(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0, sender_.name()));
    if (!senderFd_.valid()) throw std::runtime_error("sender socket");
    senderIndex_ = ifIndexOf(senderFd_.get(), link_.nameA(), senderMac_);

    fx_->vrfNamespaceIs(kVrf, ns);
    fx_->intfIs("Ethernet1", out_.nameA(), kVrf);
    fx_->egressAclIs("Ethernet1", kAcl);
  }

  // Loads the case's rule (without its log option, which would put a
  // logging rule ahead of it) as the whole egress ACL through the programmer;
  // the ACL the programmer compiled.
  Zel::Ptr<Acl::AclConfig> load(const Case& c) {
    Zel::Ptr<Acl::AclConfig> acl = c.ipv6
                                       ? fx_->ip6AclIs(kAcl, {ip6Rule(c.rule, Acl::deny(), false)})
                                       : fx_->ipAclIs(kAcl, {ipRule(c.rule, Acl::deny(), false)});
    if (!programmer_) {
      programmer_ = fx_->programmer(kVrf);
    } else {
      programmer_->doApplyAcl();
    }
    std::string why;
    EXPECT_TRUE(fx_->kernelWritesOk(&why)) << why;
    chain_ = programmer_->dpAclChain(
        Acl::IptablesAclKey(fx_->type, Acl::out(), L3::VrfName(kVrf), Zel::Name(kAcl)));
    return acl;
  }
  std::vector<std::string> chainRuleLines() const {
    return chainRules(iptablesSave(router_.name(), family()), chain_);
  }

  struct Counts {
    uint64_t reached = 0;  // the FORWARD jump into the ACL's chain
    uint64_t matched = 0;  // the ACL's rule
  };
  Counts counts() const {
    Counts c;
    for (const RuleCounters& r : chainCounters(router_.name(), family(), "FORWARD")) {
      if (r.rule.find(" -j " + chain_) != std::string::npos) c.reached += r.packets;
    }
    const std::vector<RuleCounters> rules = chainCounters(router_.name(), family(), chain_);
    if (!rules.empty()) c.matched = rules.front().packets;
    return c;
  }

  // Sends the packet to the router and waits until it reached the chain.
  Counts sendAndCount(const std::vector<uint8_t>& packet, bool ipv6) {
    const Counts before = counts();
    std::vector<uint8_t> frame(14);
    std::memcpy(frame.data(), routerMac_, 6);
    std::memcpy(frame.data() + 6, senderMac_, 6);
    frame[12] = ipv6 ? 0x86 : 0x08;
    frame[13] = ipv6 ? 0xdd : 0x00;
    frame.insert(frame.end(), packet.begin(), packet.end());
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_ifindex = senderIndex_;
    to.sll_halen = 6;
    std::memcpy(to.sll_addr, routerMac_, 6);
    const ssize_t n = ::sendto(senderFd_.get(), frame.data(), frame.size(), 0,
                               reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    EXPECT_EQ(n, static_cast<ssize_t>(frame.size())) << std::strerror(errno);
    Counts now = counts();
    for (int i = 0; i < 100 && now.reached == before.reached; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      now = counts();
    }
    return {now.reached - before.reached, now.matched - before.matched};
  }

 private:
  IpFamily family() const { return fx_->type == Acl::ip() ? IpFamily::ipv4 : IpFamily::ipv6; }

  std::unique_ptr<IptablesFixture> fx_;
  TestNetns sender_;
  TestNetns router_;
  TestNetns sink_;
  VethPair link_;
  VethPair out_;
  Mivo::UniqueFd senderFd_;
  int senderIndex_ = 0;
  uint8_t routerMac_[6] = {};
  uint8_t senderMac_[6] = {};
  Zel::Ptr<Vantor::Iptables> programmer_;
  std::string chain_;
};

void agreeOnEveryCase(bool ipv6) {
  Router router(ipv6 ? Acl::ipv6() : Acl::ip());
  // The egress chain closes with a deny (IPv6: an ICMPv6 permit first).
  const size_t closingRules = ipv6 ? 2 : 1;
  size_t compared = 0;
  for (const Case& c : cases()) {
    if (c.ipv6 != ipv6 || !c.kernel) continue;
    SCOPED_TRACE(c.name);
    const Zel::Ptr<Acl::AclConfig> acl = router.load(c);
    const std::vector<std::string> lines = router.chainRuleLines();
    ASSERT_EQ(lines.size(), 1 + closingRules)
        << "the rule was not rendered: " << ::testing::PrintToString(lines);
    const std::vector<uint8_t> packet = buildPacket(c);
    const Views v(c, packet);
    Acl::IpRuleConfig rule;
    Acl::Ip6RuleConfig rule6;
    const bool software = ipv6 ? Vantor::matchesIp6Acl(v.ip6, v.icmp6, v.tcp, v.udp, acl, &rule6)
                               : Vantor::matchesIpAcl(v.ip, v.icmp, v.tcp, v.udp, acl, &rule);
    EXPECT_EQ(software, c.matches);
    // The router lowers the TTL (hop limit) before the chain sees the packet.
    const Router::Counts kernel = router.sendAndCount(buildPacket(c, 1), ipv6);
    ASSERT_EQ(kernel.reached, 1u) << "the packet did not reach the ACL's chain";
    EXPECT_EQ(kernel.matched, software ? 1u : 0u);
    ++compared;
  }
  EXPECT_GT(compared, 20u);
}

TEST(SimulatorKernel, Ipv4SoftwareAndKernelAgree) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  agreeOnEveryCase(false);
}

TEST(SimulatorKernel, Ipv6SoftwareAndKernelAgree) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  agreeOnEveryCase(true);
}

}  // namespace
}  // namespace VantorTest::Simulator

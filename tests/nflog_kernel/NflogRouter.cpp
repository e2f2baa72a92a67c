/*
 * Builds a small routed network from namespaces and veth pairs and drives UDP traffic through it.
 * Construction links both hosts to the router, turns forwarding on and binds one sender socket;
 * iptables then adds rules and sendFromA supplies the packets they see. InNetns and EgressLogState
 * change state outside themselves, the thread's namespace and the shared device name resolver,
 * which their destructors put back.
 */
#include "tests/nflog_kernel/NflogRouter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "netns/SocketAt.h"
#include "statefile/StateFileLoader.h"

namespace VantorTest {

namespace {

// A non-zero exit becomes an exception carrying the command and its error output, so a set-up
// failure shows itself at once and not as missing packets later.
void mustRun(const std::string& ns, const std::vector<std::string>& argv) {
  const RunResult r = runIn(ns, argv);
  if (r.exitStatus != 0) {
    std::string cmd;
    for (const std::string& a : argv) cmd += a + " ";
    throw std::runtime_error("failed: " + cmd + r.err);
  }
}

}  // namespace

NflogRouter::NflogRouter() {
  toA_ = std::make_unique<VethPair>(hostA_, "10.1.0.2/24", router_, "10.1.0.1/24");
  toB_ = std::make_unique<VethPair>(router_, "10.2.0.1/24", hostB_, "10.2.0.2/24");
  mustRun(router_.name(), {systemTool("sysctl"), "-q", "-w", "net.ipv4.ip_forward=1"});
  ipCommand({"-n", hostA_.name(), "route", "add", "default", "via", "10.1.0.1"});
  ipCommand({"-n", hostB_.name(), "route", "add", "default", "via", "10.2.0.1"});
  // A socket stays in the namespace it was created in, so sendFromA still sends from hostA when
  // the calling thread has moved into the router.
  senderFd_ = Mivo::socketAt(AF_INET, SOCK_DGRAM, 0, hostA_.name());
  if (senderFd_ < 0) throw std::runtime_error("no sender socket in hostA");
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_port = htons(kSourcePort);
  if (bind(senderFd_, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0) {
    throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
  }
}

NflogRouter::~NflogRouter() {
  if (senderFd_ >= 0) close(senderFd_);
}

void NflogRouter::iptables(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{systemTool("iptables-legacy")};
  argv.insert(argv.end(), args.begin(), args.end());
  mustRun(router_.name(), argv);
}

bool NflogRouter::nflogGroupBound(int group) const {
  const RunResult r =
      runIn(router_.name(), {systemTool("cat"), "/proc/net/netfilter/nfnetlink_log"});
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int listed = -1;
    // The first column is the group number: a line that starts with 2 matches group 2, and a line
    // without a leading number is passed over.
    if (fields >> listed && listed == group) return true;
  }
  return false;
}

void NflogRouter::sendFromA(int count, int port, size_t bytes) const {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "10.2.0.2", &to.sin_addr);
  const std::string payload(bytes, 'x');
  for (int i = 0; i < count; ++i) {
    if (sendto(senderFd_, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof(to)) < 0) {
      throw std::runtime_error(std::string("sendto: ") + std::strerror(errno));
    }
  }
}

bool waitUntil(const std::function<bool()>& done, double seconds,
               const std::function<void()>& between) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the clock, so one that already holds succeeds without a call to
  // between, even with zero seconds.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    between();
  }
  return true;
}

InNetns::InNetns(const std::string& name) {
  // The present namespace is opened before the switch, because the destructor needs this
  // descriptor to go back.
  own_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (own_ < 0 || target < 0 || setns(target, CLONE_NEWNET) != 0) {
    if (target >= 0) close(target);
    throw std::runtime_error("cannot enter namespace " + name);
  }
  close(target);
}

InNetns::~InNetns() {
  if (own_ >= 0) {
    (void)setns(own_, CLONE_NEWNET);
    close(own_);
  }
}

EgressLogState::EgressLogState(const NflogRouter& net) : store_(new Zorbel::EntityManager()) {
  StateFile::Loader(store_).applyText(R"({
    "acl/config": { "ip": { "acls": { "egress-log": { "rules": {
      "10": { "action": "deny", "log": true, "protocol": "udp" } } } } } },
    "acl/intf/config/all": { "ip": { "out": { "Ethernet2": "egress-log" } } } })",
                                      "egress-log.json");
  config_ = Zel::ptr_cast<Acl::Config>(store_->getEntity("acl/config"));
  intfConfig_ = Zel::ptr_cast<Acl::IntfConfig>(store_->getEntity("acl/intf/config/all"));
  // The resolver captures its own copy of the name, so it does not depend on net staying alive.
  const std::string device = net.outDevice();
  oldResolver_ = AclUtils::intfDeviceNameResolverIs([device](const Zel::String8& intf) {
    return Zel::String8(intf == "Ethernet2" ? device : "");
  });
}

// Overlapping objects must end in reverse order of creation, or a replaced resolver comes back.
EgressLogState::~EgressLogState() { AclUtils::intfDeviceNameResolverIs(std::move(oldResolver_)); }

}  // namespace VantorTest

// Costs of the two logging roads, per packet; each benchmark measures its
// floor in the same run and reports it as "floor_ns", with "ratio" its own
// time per packet over the floor's.
//
// A packet-access device: decoding one logged frame (decodeLoggedFrame:
// drops, strips, header checks, network and transport views), tracing off,
// for an 802.1Q-tagged IPv4 TCP frame and an IPv6 UDP frame. Floor: the
// frame put into the packet (as a device does for every frame) and the same
// fields read at their fixed offsets, which is what a decoder cannot do with
// less.
//
// The NFLOG socket: one packet message (parseNflogMsg): the attributes read,
// the payload copied into a packet, the IPv4 and UDP headers decoded and
// checked, the out-device's bindings among N egress IPv4 bindings (one of
// them on the packet's out-device, holding an ACL of 20 rules whose last one
// logs; the line goes to a sink that drops it) and the match, with device
// names and the bindings by device kept from one message to the next as the
// agent's socket keeps them. Floor: the same done the cheapest way (the
// bindings found by one look-up in a map made beforehand); "name_ns" gives a
// device name's system call (one SIOCGIFNAME) on its own, and
// "vs_one_binding" the cost over that of a message with a single binding,
// measured in the same run.
//
// The logged-frame filter: one 802.1Q-tagged IPv4 TCP frame tested by the
// filter a host gives its packet-access devices, against an ingress IPv4 ACL
// of N rules of which the last ten log and only the last matches. Floor: the
// same with an ACL of ten rules, all logging ("vs_10_rules").
//
// The NFLOG capacity (in a router namespace made for it, needing root and
// the legacy iptables tool): UDP datagrams forwarded by the router at a
// paced rate, each handed by the kernel's NFLOG rule to group 2, read by
// the agent's NFLOG socket (its activity loop, parsing and matching every
// message against a logging egress ACL) and, in the same run, by a bare
// libmnl reader of the same group that only counts messages (the floor),
// each reading at most the agent's 9500 bytes a read. For each reader, the
// rate at which it first missed a message the kernel counted
// ("agent_first_miss_kpps", "bare_first_miss_kpps"; 0 when it missed none up
// to the sender's best, "sender_max_kpps") and the share missed per rate.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <libmnl/libmnl.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_log.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "KernelFloor.h"
#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "aclutils/IntfDeviceName.h"
#include "logging/LoggedFrame.h"
#include "logging/LoggedRuleHit.h"
#include "logging/NflogAttrs.h"
#include "logging/NflogDeviceNames.h"
#include "logging/NflogEgressBindings.h"
#include "logging/NflogMessage.h"
#include "logging/NflogSocket.h"
#include "logging/NflogWire.h"
#include "packet/IpChecksum.h"
#include "packet/PktManager.h"
#include "simulator/AclSimulator.h"
#include "simulator/PacketViews.h"
#include "statefile/StateFileLoader.h"
#include "tests/nflog_kernel/NflogRouter.h"
#include "zel/ActivityManager.h"
#include "zel/LogSink.h"
#include "zorbel/EntityManager.h"

namespace {

// A frame of `bytes` bytes, zero behind its Ethernet header (destination
// ::02, source ::01, the EtherType given).
std::string ethernetFrame(size_t bytes, uint16_t etherType) {
  std::string f(bytes, '\0');
  auto* b = reinterpret_cast<uint8_t*>(f.data());
  b[5] = 2;
  b[11] = 1;
  b[12] = static_cast<uint8_t>(etherType >> 8);
  b[13] = static_cast<uint8_t>(etherType);
  return f;
}

std::string taggedIpv4Tcp() {
  std::string f = ethernetFrame(14 + 4 + 20 + 20, 0x8100);
  auto* b = reinterpret_cast<uint8_t*>(f.data());
  b[15] = 100;
  b[16] = 0x08;
  uint8_t* ip = b + 18;
  ip[0] = 0x45;
  ip[8] = 64;
  ip[9] = 6;
  ip[12] = 10;
  ip[15] = 1;
  ip[16] = 10;
  ip[19] = 2;
  const uint16_t sum = Mivo::IpChecksum::over(ip, 20).value();
  ip[10] = static_cast<uint8_t>(sum >> 8);
  ip[11] = static_cast<uint8_t>(sum);
  ip[22] = 0;
  ip[23] = 22;
  return f;
}

std::string ipv6Udp() {
  std::string f = ethernetFrame(14 + 40 + 8, 0x86dd);
  uint8_t* ip6 = reinterpret_cast<uint8_t*>(f.data()) + 14;
  ip6[0] = 0x60;
  ip6[6] = 17;
  ip6[8] = 0x20;
  ip6[24] = 0x20;
  ip6[43] = 53;
  return f;
}

// The floor: the copy into the packet and the fields read at fixed offsets.
uint32_t flatRead(const Mivo::Pkt& pkt, size_t l3, bool ipv6) {
  const uint8_t* b = pkt.firstByte();
  uint32_t acc = b[0] ^ b[11] ^ b[12] ^ b[l3 - 2];
  acc ^= ipv6 ? b[l3 + 6] ^ b[l3 + 8] ^ b[l3 + 24] : b[l3 + 9] ^ b[l3 + 12] ^ b[l3 + 16];
  const size_t l4 = l3 + (ipv6 ? 40 : 20);
  return acc ^ b[l4 + 1] ^ b[l4 + 3];
}

// Nanoseconds per call of `f`, over a fixed number of calls.
template <class F>
double nanosPer(F f) {
  constexpr int kCalls = 200000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) f();
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kCalls;
}

void BM_DecodeLoggedFrame(benchmark::State& state) {
  const bool ipv6 = state.range(0) != 0;
  const std::string frame = ipv6 ? ipv6Udp() : taggedIpv4Tcp();
  const size_t l3 = ipv6 ? 14 : 18;
  Mivo::Pkt::Ptr pkt = Mivo::PktManager().newPkt();
  const double floor = nanosPer([&] {
    pkt->stringValueIs(frame);
    benchmark::DoNotOptimize(flatRead(*pkt, l3, ipv6));
  });
  for (auto _ : state) {
    pkt->stringValueIs(frame);
    const Vantor::LoggedFrame decoded = Vantor::decodeLoggedFrame(pkt);
    benchmark::DoNotOptimize(decoded.matchable);
  }
  const double decode = nanosPer([&] {
    pkt->stringValueIs(frame);
    benchmark::DoNotOptimize(Vantor::decodeLoggedFrame(pkt).matchable);
  });
  state.counters["floor_ns"] = floor;
  state.counters["ratio"] = decode / floor;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeLoggedFrame)->ArgName("ipv6")->Arg(0)->Arg(1);

class DropLogs : public Zel::LogSink {
 public:
  void write(const Zel::LogRecord&) override {}
};

void putAttr(std::string& m, uint16_t type, const std::string& payload) {
  std::string a(4, '\0');
  const uint16_t len = static_cast<uint16_t>(4 + payload.size());
  std::memcpy(&a[0], &len, 2);
  std::memcpy(&a[2], &type, 2);
  a += payload;
  a.resize((a.size() + 3) & ~size_t{3}, '\0');
  m += a;
}

// A packet message as the kernel sends it for a forwarded UDP datagram
// of 64 bytes, leaving by ifindex 1.
std::vector<uint32_t> packetMessage() {
  std::string ip(20, '\0');
  ip[0] = 0x45;
  ip[3] = 100;
  ip[8] = 64;
  ip[9] = 17;
  const uint32_t src = htonl(0x0a010002), dst = htonl(0x0a020002);
  std::memcpy(&ip[12], &src, 4);
  std::memcpy(&ip[16], &dst, 4);
  const uint16_t sum =
      htons(Mivo::IpChecksum::over(reinterpret_cast<const uint8_t*>(ip.data()), 20).value());
  std::memcpy(&ip[10], &sum, 2);
  std::string udp = {0x04, static_cast<char>(0xd2), 0x00, 0x35, 0x00, 0x48, 0x00, 0x00};
  const std::string payload = ip + udp + std::string(72, 'x');

  std::string m(16, '\0');
  m += std::string("\x02\x00\x00\x02", 4);
  const uint32_t in = htonl(2), out = htonl(1);
  putAttr(m, NFULA_PACKET_HDR, std::string("\x08\x00\x02\x00", 4));
  putAttr(m, NFULA_IFINDEX_INDEV, std::string(reinterpret_cast<const char*>(&in), 4));
  putAttr(m, NFULA_IFINDEX_OUTDEV, std::string(reinterpret_cast<const char*>(&out), 4));
  putAttr(m, NFULA_HWHEADER, std::string(12, '\x02') + std::string("\x08\x00", 2));
  putAttr(m, NFULA_PAYLOAD, payload);
  const uint32_t len = static_cast<uint32_t>(m.size());
  std::memcpy(&m[0], &len, 4);
  const uint16_t type = 0x0400;
  std::memcpy(&m[4], &type, 2);
  std::vector<uint32_t> words((m.size() + 3) / 4);
  std::memcpy(words.data(), m.data(), m.size());
  return words;
}

// N egress bindings; "Ethernet0" leaves by "lo" and holds the logging ACL.
std::string stateFile(int64_t bindings) {
  std::string rules;
  for (int r = 1; r < 20; ++r) {
    rules += "\"" + std::to_string(r * 10) + "\": { \"action\": \"deny\", \"protocol\": \"tcp\", " +
             "\"dport\": " + std::to_string(1000 + r) + " }, ";
  }
  rules += "\"200\": { \"action\": \"deny\", \"log\": true }";
  std::string out;
  for (int64_t i = 0; i < bindings; ++i) {
    out += std::string(i ? ", " : "") + "\"Ethernet" + std::to_string(i) + "\": \"logged\"";
  }
  return R"({ "acl/config": { "ip": { "acls": { "logged": { "rules": { )" + rules +
         R"( } } } } }, "acl/intf/config/all": { "ip": { "out": { )" + out + " } } } }";
}

// The egress ACL configuration of stateFile(bindings), loaded into a store
// of its own.
struct EgressState {
  explicit EgressState(int64_t bindings) : store(new Zorbel::EntityManager()) {
    StateFile::Loader(store).applyText(stateFile(bindings), "bench.json");
    config = Zel::ptr_cast<Acl::Config>(store->getEntity("acl/config"));
    intfConfig = Zel::ptr_cast<Acl::IntfConfig>(store->getEntity("acl/intf/config/all"));
  }
  Zel::Ptr<Zorbel::EntityManager> store;
  Zel::Ptr<Acl::Config> config;
  Zel::Ptr<Acl::IntfConfig> intfConfig;
};

// Nanoseconds per message through parseNflogMsg with the names and the
// bindings by device kept from one message to the next, as the agent's
// socket keeps them.
double keptParseNanos(const EgressState& egress, const nlmsghdr* nlh, int nameSocket) {
  Vantor::NflogDeviceNames names(nameSocket);
  Vantor::NflogEgressBindings bindings;
  return nanosPer(
      [&] { Vantor::parseNflogMsg(nlh, egress.config, egress.intfConfig, names, bindings); });
}

void BM_NflogPacketMessage(benchmark::State& state) {
  const EgressState egress(state.range(0));
  const EgressState oneBinding(1);
  AclUtils::IntfDeviceNameResolver old = AclUtils::intfDeviceNameResolverIs(
      [](const Zel::String8& intf) { return Zel::String8(intf == "Ethernet0" ? "lo" : "et"); });
  DropLogs logs;
  Zel::LogSink* oldSink = Zel::logSinkIs(&logs);
  const std::vector<uint32_t> words = packetMessage();
  const auto* nlh = reinterpret_cast<const nlmsghdr*>(words.data());

  // The floor does what a message needs the cheapest way: the attributes
  // read, the payload copied and decoded, the out-device's bindings found by
  // one look-up of its name in a map made beforehand, and the bound ACL's
  // first match. It leaves out only the name's system call (reported apart
  // as "name_ns"; the agent keeps names) and the line, which the per-line
  // limit drops for a repeated packet in both.
  const Zel::PtrConst<Acl::AclTypeConfig> ipConfig = egress.config->config(Acl::ip());
  const Zel::PtrConst<Acl::AclConfig> logged = ipConfig->acl(Zel::Name("logged"));
  const std::unordered_map<std::string, Zel::PtrConst<Acl::AclConfig>> aclByDevice = {
      {"lo", logged}};
  const double floor = nanosPer([&] {
    const Vantor::NflogPacketAttrs a = Vantor::nflogPacketAttrs(nlh);
    const Mivo::Pkt::Ptr pkt = Mivo::globalPktManager()->newPkt();
    pkt->stringValueIs(
        std::string_view(reinterpret_cast<const char*>(a.payload.data), a.payload.size));
    Vantor::PacketViews v;
    Vantor::decodeLoggedIpv4(pkt, v);
    const auto acl = aclByDevice.find("lo");
    Acl::IpRuleConfig rule;
    benchmark::DoNotOptimize(acl != aclByDevice.end() &&
                             Vantor::matchesIpAcl(v.ip, v.icmp, v.tcp, v.udp, acl->second, &rule) &&
                             rule.log());
  });
  // Devices are named on a socket, as the NFLOG socket names them.
  const int nameSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const double nameNs = nanosPer([nameSocket] {
    ifreq request;
    std::memset(&request, 0, sizeof(request));
    request.ifr_ifindex = 1;
    benchmark::DoNotOptimize(ioctl(nameSocket, SIOCGIFNAME, &request));
  });
  const auto start = std::chrono::steady_clock::now();
  {
    Vantor::NflogDeviceNames names(nameSocket);
    Vantor::NflogEgressBindings bindings;
    for (auto _ : state) {
      Vantor::parseNflogMsg(nlh, egress.config, egress.intfConfig, names, bindings);
    }
  }
  const std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - start;
  const double perParse = d.count() / static_cast<double>(state.iterations());
  const double atOne = keptParseNanos(oneBinding, nlh, nameSocket);
  close(nameSocket);
  state.counters["floor_ns"] = floor;
  state.counters["ratio"] = perParse / floor;
  state.counters["name_ns"] = nameNs;
  state.counters["one_binding_ns"] = atOne;
  state.counters["vs_one_binding"] = perParse / atOne;
  state.SetLabel("floor: attributes, copy, decode, one map look-up and the match; no name call");
  state.SetItemsProcessed(state.iterations());
  state.SetComplexityN(state.range(0));
  Zel::logSinkIs(oldSink);
  AclUtils::intfDeviceNameResolverIs(std::move(old));
}
BENCHMARK(BM_NflogPacketMessage)->Arg(1)->Arg(100)->Arg(1000)->Arg(4096)->Complexity();

// ---- The logged-frame filter ------------------------------------------------

// An IPv4 ACL of `rules` rules bound ingress on Ethernet1, of which the last
// ten log: none of the others and the first nine logged ones match the
// benchmark's TCP frame to port 22; the last one matches every packet.
std::string filterStateFile(int64_t rules) {
  std::string text;
  for (int64_t r = 1; r <= rules; ++r) {
    const bool logs = r > rules - 10;
    text += std::string(r > 1 ? ", " : "") + "\"" + std::to_string(r * 10) + "\": { " +
            "\"action\": \"deny\"" + (logs ? ", \"log\": true" : "");
    if (r < rules) {
      text += std::string(", \"protocol\": ") + (logs ? "\"udp\"" : "\"tcp\"") +
              ", \"dport\": " + std::to_string(1000 + r);
    }
    text += " }";
  }
  return R"({ "acl/config": { "ip": { "acls": { "long": { "rules": { )" + text +
         R"( } } } } }, "acl/intf/config/all": { "ip": { "in": { "Ethernet1": "long" } } } })";
}

double filterNanos(int64_t rules, const std::string& frame) {
  Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  StateFile::Loader(store).applyText(filterStateFile(rules), "bench.json");
  const Mivo::PamFrameFilter filter = Vantor::loggedFrameFilter(
      Zel::ptr_cast<Acl::Config>(store->getEntity("acl/config")),
      Zel::ptr_cast<Acl::IntfConfig>(store->getEntity("acl/intf/config/all")));
  const Mivo::IntfId intf("Ethernet1");
  if (!filter(intf, Mivo::PamDirection::ingress, frame)) return -1;
  return nanosPer(
      [&] { benchmark::DoNotOptimize(filter(intf, Mivo::PamDirection::ingress, frame)); });
}

// One frame through the filter a host gives its packet-access devices, with
// an ACL of N rules of which ten log. Floor: the same frame with an ACL of
// ten rules, all logging, in the same run ("vs_10_rules").
void BM_LoggedFrameFilter(benchmark::State& state) {
  const std::string frame = taggedIpv4Tcp();
  const double floor = filterNanos(10, frame);
  double perFrame = 0;
  for (auto _ : state) perFrame = filterNanos(state.range(0), frame);
  state.counters["floor_ns"] = floor;
  state.counters["frame_ns"] = perFrame;
  state.counters["vs_10_rules"] = perFrame / floor;
  state.SetLabel("floor: an ACL of 10 rules, all logging");
}
BENCHMARK(BM_LoggedFrameFilter)->Arg(10)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- NFLOG capacity ----------------------------------------------------------

using Clock = std::chrono::steady_clock;

// The floor's reader: the group bound and configured as the agent's socket
// does, each read walked with libmnl and its packet messages counted.
class BareNflogReader {
 public:
  BareNflogReader() {
    socket_ = mnl_socket_open(NETLINK_NETFILTER);
    if (!socket_ || mnl_socket_bind(socket_, 0, MNL_SOCKET_AUTOPID) < 0) return;
    const int size = Vantor::kNflogDefaultRcvBufSize;
    setsockopt(mnl_socket_get_fd(socket_), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size));
    alignas(nlmsghdr) char buffer[MNL_SOCKET_BUFFER_SIZE];
    ok_ = send(nflogBuildCfgPfRequest(buffer, NFULNL_CFG_CMD_PF_UNBIND)) &&
          send(nflogBuildCfgPfRequest(buffer, NFULNL_CFG_CMD_PF_BIND)) &&
          send(nflogBuildCfgRequest(buffer, NFULNL_CFG_CMD_BIND, Vantor::kNflogGroup)) &&
          send(nflogBuildCfgParams(buffer, NFULNL_COPY_PACKET, 0xFFFF, Vantor::kNflogGroup));
  }
  ~BareNflogReader() {
    if (socket_) mnl_socket_close(socket_);
  }
  bool ok() const { return ok_; }
  // Reads what is there, waiting at most a millisecond for it.
  void readOnce() {
    pollfd p{mnl_socket_get_fd(socket_), POLLIN, 0};
    if (poll(&p, 1, 1) <= 0) return;
    alignas(nlmsghdr) char buffer[Vantor::kNflogReceiveBytes];
    const ssize_t bytes = recv(p.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (bytes < 0) {
      if (errno != EAGAIN) ++errors_;
      return;
    }
    int left = static_cast<int>(bytes);
    for (auto* nlh = reinterpret_cast<const nlmsghdr*>(buffer); mnl_nlmsg_ok(nlh, left);
         nlh = mnl_nlmsg_next(nlh, &left)) {
      if (nlh->nlmsg_type >= NLMSG_MIN_TYPE) ++messages_;
    }
  }
  uint64_t messages() const { return messages_; }
  uint64_t errors() const { return errors_; }

 private:
  bool send(const nlmsghdr* nlh) { return mnl_socket_sendto(socket_, nlh, nlh->nlmsg_len) >= 0; }
  mnl_socket* socket_ = nullptr;
  bool ok_ = false;
  uint64_t messages_ = 0;
  uint64_t errors_ = 0;
};

uint64_t nflogRuleCount(const VantorTest::NflogRouter& net) {
  uint64_t counted = 0;
  for (const VantorTest::RuleCounters& rule :
       VantorTest::chainCounters(net.router().name(), VantorTest::IpFamily::ipv4, "FORWARD")) {
    counted += rule.packets;
  }
  return counted;
}

struct CapacityStep {
  double sentPerSecond = 0;
  uint64_t counted = 0;   // by the kernel's NFLOG rule
  uint64_t received = 0;  // by the reader
};

// Sends at `rate` a second for `seconds` from kSenders threads of their own
// (bursts of 32, 1,000 destination ports; the kernel forwards and logs each
// datagram on its sender's thread) while `readOnce` runs here; then lets the
// reader drain until it has all the kernel counted or 1.5 s bring nothing
// (the kernel flushes a part-filled batch of messages after a second).
CapacityStep capacityStep(const VantorTest::NflogRouter& net, double rate, double seconds,
                          const std::function<void()>& readOnce,
                          const std::function<uint64_t()>& received) {
  constexpr int kBurst = 32;
  constexpr int kSenders = 8;
  const uint64_t countedBefore = nflogRuleCount(net);
  const uint64_t receivedBefore = received();
  std::atomic<int> sending{kSenders};
  std::atomic<uint64_t> sentAll{0};
  const auto start = Clock::now();
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&, t] {
      const auto end = start + std::chrono::duration<double>(seconds);
      uint64_t sent = 0;
      for (auto now = start; now < end; now = Clock::now()) {
        try {
          net.sendFromA(kBurst, 9000 + static_cast<int>((sent + t * 250) % 1000));
        } catch (const std::exception&) {
          // The sender's queue is full: the datagram never reached the rule.
        }
        sent += kBurst;
        std::this_thread::sleep_until(start +
                                      std::chrono::duration<double>(sent * kSenders / rate));
      }
      sentAll += sent;
      --sending;
    });
  }
  while (sending > 0) readOnce();
  for (std::thread& t : senders) t.join();
  const double sentPerSecond =
      static_cast<double>(sentAll) / std::chrono::duration<double>(Clock::now() - start).count();
  const uint64_t counted = nflogRuleCount(net) - countedBefore;
  auto quietSince = Clock::now();
  uint64_t last = received();
  while (received() - receivedBefore < counted &&
         Clock::now() - quietSince < std::chrono::milliseconds(1500)) {
    readOnce();
    if (received() != last) {
      last = received();
      quietSince = Clock::now();
    }
  }
  return {sentPerSecond, counted, received() - receivedBefore};
}

void BM_NflogCapacity(benchmark::State& state) {
  if (const std::string why = VantorBench::kernelUnavailable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  VantorTest::NflogRouter net;
  VantorTest::InNetns in(net.router().name());
  net.iptables({"-A", "FORWARD", "-o", net.outDevice(), "-j", "NFLOG", "--nflog-group", "2"});
  const VantorTest::EgressLogState egress(net);
  const auto& config = egress.config();
  const auto& intfConfig = egress.intfConfig();
  DropLogs logs;
  Zel::LogSink* oldSink = Zel::logSinkIs(&logs);
  net.sendFromA(1);  // neighbours resolved before the measured steps

  const double rates[] = {25e3, 50e3, 100e3, 200e3, 400e3, 800e3, 1600e3};
  constexpr double kSeconds = 0.5;
  double agentFirstMiss = 0, bareFirstMiss = 0, senderMax = 0;
  const auto note = [&](const char* who, double rate, const CapacityStep& step, double& firstMiss) {
    senderMax = std::max(senderMax, step.sentPerSecond);
    const uint64_t missed = step.counted > step.received ? step.counted - step.received : 0;
    if (missed > 0 && firstMiss == 0) firstMiss = step.sentPerSecond;
    state.counters[std::string(who) + "_missed_share_" + std::to_string(int(rate / 1e3)) + "k"] =
        step.counted ? static_cast<double>(missed) / static_cast<double>(step.counted) : 0;
  };
  for (auto _ : state) {
    for (double rate : rates) {
      {
        BareNflogReader bare;
        if (!bare.ok()) {
          state.SkipWithError("the bare reader could not bind the group");
          break;
        }
        note("bare", rate,
             capacityStep(
                 net, rate, kSeconds, [&] { bare.readOnce(); }, [&] { return bare.messages(); }),
             bareFirstMiss);
      }
      Vantor::NflogSocket* self = nullptr;
      Vantor::NflogSocket agent([&](const nlmsghdr* nlh) {
        Vantor::parseNflogMsg(nlh, config, intfConfig, self->netlinkFd()->descriptor());
      });
      self = &agent;
      agent.netlinkFdEnabledIs(true);
      if (!agent.netlinkSocketPtr()) {
        state.SkipWithError("the agent's socket could not bind the group");
        break;
      }
      note("agent", rate,
           capacityStep(
               net, rate, kSeconds, [] { Zel::activityManager()->runOnce(0.001); },
               [&] { return agent.packetMessages(); }),
           agentFirstMiss);
      agent.netlinkFdEnabledIs(false);
    }
  }
  state.counters["agent_first_miss_kpps"] = agentFirstMiss / 1e3;
  state.counters["bare_first_miss_kpps"] = bareFirstMiss / 1e3;
  state.counters["sender_max_kpps"] = senderMax / 1e3;
  Zel::logSinkIs(oldSink);
}
BENCHMARK(BM_NflogCapacity)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
